/*
 * Exercises the NUT client against FakeUpsd, a server inside the test that can refuse, stay silent
 * or send odd names, and that counts connections and commands. Nut::listAll is the one-call way,
 * giving nothing when no list can be had, while Nut::Session keeps a connection open for single
 * questions. The last test checks the word splitting and the name rule by themselves, without a
 * server.
 */
#include "Platform/NutClient.hpp"

#include "FakeUpsd.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace nutClientTest {
namespace {

// A loopback port with nothing listening on it.
std::uint16_t closedPort() {
    // The listener is closed on return, so the number names a port that was free a moment ago.
    LoopbackListener l(AF_INET, SOCK_STREAM);
    return l.port();
}

double secondsOf(auto&& work) {
    // The steady clock is not moved by changes to the system time, so the limits checked on the
    // result hold.
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(NutClient, ListsEveryUpsWithItsVariablesOnOneConnection) {
    FakeUpsd upsd({{"rack", {{"ups.status", "OL CHRG"}, {"device.model", "Smart \"UPS\" 1500"}}},
                   {"desk", {{"battery.charge", "87"}}}});
    auto all = Nut::listAll(upsd.server());
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].name, "rack");
    EXPECT_EQ((*all)[0].variables.at("ups.status"), "OL CHRG");
    EXPECT_EQ((*all)[0].variables.at("device.model"), "Smart \"UPS\" 1500");
    EXPECT_EQ((*all)[1].name, "desk");
    EXPECT_EQ((*all)[1].variables.at("battery.charge"), "87");
    EXPECT_EQ(upsd.connections(), 1);
}

TEST(NutClient, NoUpsdSilenceAndRefusalGiveNothing) {
    EXPECT_EQ(Nut::listAll(Nut::Server{"127.0.0.1", closedPort()}), std::nullopt);
    // No name is looked up: only a numeric address is asked.
    EXPECT_EQ(Nut::listAll(Nut::Server{"localhost", 3493}), std::nullopt);

    FakeUpsd refusing({{"rack", {{"battery.charge", "50"}}}});
    refusing.setRefusing(true);
    EXPECT_EQ(Nut::listAll(refusing.server()), std::nullopt);

    FakeUpsd silent({FakeUpsd::Unit{"rack", {}}});
    silent.setSilent(true);
    std::optional<std::vector<Nut::Ups>> answer;
    double took = secondsOf([&] { answer = Nut::listAll(silent.server(), 1.0); });
    EXPECT_EQ(answer, std::nullopt);
    // It waited out its second, and was cut there: the silent upsd never answers.
    EXPECT_GE(took, 0.9);
    // The upper limit is wide, to leave room for a loaded machine; the lower one shows that the
    // client really waited.
    EXPECT_LT(took, 15.0);
}

TEST(NutClient, ReachingNoUpsdGivesNoSessionWhereTheConstructorThrows) {
    // Three ways to reach nobody: a port without a listener, a host name where a numeric address
    // is needed, and an empty host.
    const Nut::Server nobody[] = {{"127.0.0.1", closedPort()}, {"localhost", 3493}, {"", 3493}};
    for (const Nut::Server& server : nobody) {
        SCOPED_TRACE(server.host);
        EXPECT_EQ(Nut::Session::reach(server, 1.0), nullptr);
        EXPECT_THROW(Nut::Session(server, 1.0), Nut::NutError);
    }
    FakeUpsd upsd({{"rack", {{"battery.charge", "50"}}}});
    const std::unique_ptr<Nut::Session> session = Nut::Session::reach(upsd.server(), 5.0);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->listUps(), std::vector<std::string>{"rack"});
    EXPECT_EQ(session->variable("rack", "battery.charge"), "50");
}

TEST(NutClient, AUpsRefusedOrUnsafelyNamedIsLeftOutAndNeverAskedFor) {
    // "broken" is listed but refuses its variables. The lines given for "odd" and "evil" carry
    // quoted names: the first holds a space, the second reads "evil\\" on the wire and ends in one
    // backslash once unescaped.
    FakeUpsd upsd({{"broken", {}, true},
                   {"odd", {}, false, "UPS \"odd name\" \"spaces in its name\""},
                   {"evil", {}, false, "UPS \"evil\\\\\" \"a backslash\""},
                   {"good", {{"battery.charge", "40"}}}});
    auto all = Nut::listAll(upsd.server());
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ((*all)[0].name, "good");
    // The refusal costs only this one unit: the listing goes on to "good" on the way to its
    // result.
    EXPECT_EQ(upsd.asked("LIST VAR broken"), 1);
    EXPECT_EQ(upsd.asked("LIST VAR odd"), 0);
    EXPECT_EQ(upsd.asked("LIST VAR evil"), 0);
}

TEST(NutClient, GetVarAnswersAValueOrNothing) {
    FakeUpsd upsd({{"rack", {{"battery.charge.low", "25"}}}});
    Nut::Session session(upsd.server(), 1.0);
    EXPECT_EQ(session.listUps(), std::vector<std::string>{"rack"});
    EXPECT_EQ(session.variable("rack", "battery.charge.low"), "25");
    EXPECT_EQ(session.variable("rack", "battery.runtime.low"), std::nullopt);
    // An unknown variable is an ordinary answer, so the session can still be used after it.
    EXPECT_FALSE(session.spent());
    // The space would turn one name into two words of the command, so this throws where an unknown
    // name gives nothing.
    EXPECT_THROW(session.variable("rack", "a b"), Nut::NutError);
}

TEST(NutClient, WordsOfAnswerLines) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Inside quotes a backslash makes the next character literal, so a\\b becomes a\b. A quoted
    // empty string is still a word, while blanks between words add none.
    for (const Case& c : std::initializer_list<Case>{
             {"VAR ups battery.charge \"100\"", {"VAR", "ups", "battery.charge", "100"}},
             {"VAR ups device.model \"Back \\\"ES\\\" 700\"", {"VAR", "ups", "device.model", "Back \"ES\" 700"}},
             {"  UPS\tnut  \"\"  ", {"UPS", "nut", ""}},
             {"VAR ups x \"a\\\\b\"", {"VAR", "ups", "x", "a\\b"}},
             {"", {}},
         }) {
        EXPECT_EQ(Nut::words(c.line), c.words) << c.line;
    }
    EXPECT_TRUE(Nut::isSafeName("ups-1_a.b@host"));
    // Each of these could break a command line: an empty name leaves a gap, a blank or newline
    // splits it, and a quote or backslash changes how it is read. \x7f is a control character.
    for (const char* bad : {"", "a b", "a\"b", "a\\b", "a\nb", "\x7f"}) EXPECT_FALSE(Nut::isSafeName(bad)) << bad;
    EXPECT_FALSE(Nut::isSafeName(std::string(65, 'a')));
}

}  // namespace
}  // namespace nutClientTest
