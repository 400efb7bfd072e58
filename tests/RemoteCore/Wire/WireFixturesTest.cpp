/*
 * Holds the wire records to stored JSON files: each file must decode, and the record must encode
 * back to the same bytes. fixture loads a file, roundTrip does the check and returns the record,
 * and replaced makes damaged variants of a good file for the tables of accepted and refused input.
 * A change in key order, number format or escaping shows up here even if the values still agree.
 */
#include "RemoteCore/Wire/RemoteAI.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteCleanup.hpp"
#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemotePowerHistory.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "VantorCore/Quillo/QuilloWire.hpp"

#include <gtest/gtest.h>

#include <concepts>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace wireFixturesTest {
namespace {

// A file that cannot be opened gives an empty string and no error, which is why roundTrip first
// expects the text not to be empty. One final line break is removed, since the encoder writes none
// and the comparison is byte for byte.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TAVRIN_FIXTURES) + "/wire/" + name);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The file decodes as T, and that record encodes to the file's exact bytes.
template <class T> std::optional<T> roundTrip(const std::string& name) {
    const std::string text = fixture(name);
    EXPECT_FALSE(text.empty()) << name;
    auto record = Json::fromJson<T>(text, Json::Form::wire);
    EXPECT_TRUE(record) << name;
    // The expectation above records the failure but does not stop the function, so this return
    // keeps the lines below from using an empty record.
    if (!record) return std::nullopt;
    EXPECT_EQ(Term::wireEncoder.encode(*record), text) << name;
    auto again = Json::fromJson<T>(*Term::wireEncoder.encode(*record), Json::Form::wire);
    // Not every record type needs an equality operator. For those without one the byte comparison
    // above is the check, and the second decoding goes unused.
    if constexpr (std::equality_comparable<T>) {
        EXPECT_EQ(again, record) << name;
    }
    return record;
}

TEST(WireFixtures, EveryPayloadDecodesAndEncodesToItsExactBytes) {
    // The names are put together from the payload and the form: "status" with "-full.json" gives
    // status-full.json. A new payload needs both files, or the check for empty text fails.
    for (const char* form : {"full", "minimal"}) {
        const std::string f = std::string("-") + form + ".json";
        roundTrip<RemoteStatus>("status" + f);
        roundTrip<RemoteQueue>("queue" + f);
        roundTrip<RemoteQueueAction>("queue-action" + f);
        roundTrip<RemoteQueueMove>("queue-move" + f);
        roundTrip<RemoteSimulatorShutdown>("sim-shutdown" + f);
        roundTrip<RemoteNetGuardAction>("netguard-action" + f);
        roundTrip<RemoteMetrics>("metrics" + f);
        roundTrip<std::vector<RemoteRunningApp>>("running" + f);
        roundTrip<std::vector<RemoteCleanupItem>>("cleanup" + f);
        roundTrip<RemoteClean>("clean" + f);
        roundTrip<RemoteCleanResult>("clean-result" + f);
        roundTrip<RemoteUpdates>("updates" + f);
        roundTrip<RemoteTestFlight>("testflight" + f);
        roundTrip<std::vector<RemoteDisk>>("disks" + f);
        roundTrip<std::vector<RemoteInstalledApp>>("apps" + f);
        roundTrip<RemoteUninstall>("uninstall" + f);
        roundTrip<RemoteAI>("ai" + f);
        roundTrip<RemoteProposalAnswer>("proposal-answer" + f);
        roundTrip<RemoteQuit>("quit" + f);
        roundTrip<RemoteStop>("stop" + f);
        roundTrip<RemoteResult>("result" + f);
        roundTrip<std::vector<RemoteAction>>("history" + f);
        roundTrip<std::vector<ExternalSession>>("external" + f);
        roundTrip<ExternalInput>("external-input" + f);
        roundTrip<std::vector<QuilloTerminal>>("quillo" + f);
        roundTrip<QuilloAgentList>("quillo-agents" + f);
        roundTrip<QuilloNew>("quillo-new" + f);
        roundTrip<QuilloOpen>("quillo-open" + f);
        roundTrip<RemotePowerQuery>("power-query" + f);
        roundTrip<RemotePowerHistory>("power-history" + f);
    }
}

TEST(WireFixtures, FullAndMinimalStatusesHoldWhatTheirFilesSay) {
    auto full = roundTrip<RemoteStatus>("status-full.json");
    ASSERT_TRUE(full);
    // The optional parts are asserted before they are used, because going through an empty
    // optional with -> is undefined behaviour.
    ASSERT_TRUE(full->monitor && full->netGuard && full->nettrail && full->power);
    EXPECT_EQ(full->macName, "macName 2/ü");
    // The bound lies just below 2 to the power of 64, which is 18446744073709551615, so the count
    // has to be read as an unsigned 64-bit number. A signed one would overflow.
    EXPECT_GT(full->netGuard->links.at(0).monthBytes, 18446744073709551000ull);
    ASSERT_TRUE(full->monitor->hdds);
    EXPECT_TRUE(full->monitor->hdds->at(0).reallocatedBefore);
    EXPECT_TRUE(full->apps.at(0).realMB);

    auto minimal = roundTrip<RemoteStatus>("status-minimal.json");
    ASSERT_TRUE(minimal);
    // Joined with ||, so a single part that is present makes the whole expression true and the
    // expectation fail.
    EXPECT_FALSE(minimal->monitor || minimal->netGuard || minimal->nettrail || minimal->power || minimal->health ||
                 minimal->aiWaiting || minimal->claudeLastCall || minimal->freeSlots);
    EXPECT_FALSE(minimal->apps.at(0).bundleID);
}

// `text` with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    // Without this check, a fixture that no longer holds the searched text would leave the case
    // unaltered, and a row that expects to be read would pass without testing anything.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(WireFixtures, StrictnessTable) {
    const std::string status = fixture("status-minimal.json");
    const std::string full = fixture("status-full.json");
    // Each row makes one change to a file that otherwise reads. The pid 4294967296 is 2 to the
    // power of 32, one more than 32 bits can hold, and 1e400 is beyond the largest double. The
    // rows with "x": give the real key a wrong value and move the old value under an unknown key,
    // so the text stays valid JSON and only the type is wrong.
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    } cases[] = {
        {"an app without its required pid", replaced(status, R"("pid":19,)", ""), false},
        {"a task whose pid passes 32 bits", replaced(status, R"("pid":26)", R"("pid":4294967296)"), false},
        {"cores with a fraction", replaced(status, R"("cores":8)", R"("cores":8.5)"), false},
        {"a double beyond range", replaced(status, R"("cpu":6.25)", R"("cpu":1e400)"), false},
        {"a date with a fraction", replaced(status, R"("2026-03-02T01:30:01Z")", R"("2026-03-02T01:30:01.5Z")"), false},
        {"a numeric date", replaced(status, R"("2026-03-02T01:30:01Z")", "1772415001"), false},
        {"a negative unsigned count", replaced(full, R"("powerOnHours":)", R"("powerOnHours":-)"), false},
        {"an unknown key", replaced(status, R"("cores":8)", R"("cores":8,"later":{"x":[1]})"), true},
        {"null for an optional", replaced(status, R"("cores":8)", R"("cores":8,"monitor":null,"health":null)"), true},
        {"a text where a list goes", replaced(status, R"("reasons":["reasons 5\/ü"])", R"("reasons":"x")"), false},
        {"a wrong type in the monitor", replaced(full, R"("thermal":)", R"("thermal":0,"x":)"), false},
        {"a wrong type in a monitor row", replaced(full, R"("cpuProcesses":[{"pid":)", R"("cpuProcesses":[{"pid":"1","x":)"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json::fromJson<RemoteStatus>(c.text, Json::Form::wire).has_value(), c.reads) << c.what;
    }
}

TEST(WireFixtures, MultiplexerTerminalsReadStrictly) {
    // Only the address and agent are set, and the exact text shows that the unset optional fields
    // leave no key behind.
    QuilloTerminal bare;
    bare.address = "q-1";
    bare.agent = "claude";
    EXPECT_EQ(Term::wireEncoder.encode(bare), R"({"address":"q-1","agent":"claude"})");
    struct Case {
        const char* what;
        const char* text;
        // The inner optional is the field itself. An empty inner value means the list reads but
        // vantor is absent, which is a different result from false.
        std::optional<std::optional<bool>> vantor;  // outer absent: does not read
    } cases[] = {
        {"null vantor is absent", R"([{"address":"a","agent":"x","vantor":null}])", std::optional<bool>()},
        {"false vantor", R"([{"address":"a","agent":"x","vantor":false}])", std::optional<bool>(false)},
        {"one element without agent", R"([{"address":"a","agent":"x"},{"address":"b"}])", std::nullopt},
        {"pid beyond 32 bits", R"([{"address":"a","agent":"x","pid":4294967296}])", std::nullopt},
        {"cols with a fraction", R"([{"address":"a","agent":"x","cols":80.5}])", std::nullopt},
    };
    for (const Case& c : cases) {
        auto list = Json::fromJson<std::vector<QuilloTerminal>>(c.text, Json::Form::wire);
        // An assertion and not an expectation, because the code below dereferences c.vantor
        // whenever the list was read. In the row where one element lacks its agent, the whole list
        // is refused, including the good element.
        ASSERT_EQ(list.has_value(), c.vantor.has_value()) << c.what;
        if (list) {
            EXPECT_EQ(list->at(0).vantor, *c.vantor) << c.what;
        }
    }
    // A kill request needs all four fields though it uses only the address.
    EXPECT_FALSE(Json::fromJson<QuilloOpen>(R"({"address":"a"})", Json::Form::wire));
    EXPECT_TRUE(Json::fromJson<QuilloOpen>(R"({"address":"a","observe":false,"cols":1,"rows":1})", Json::Form::wire));
    EXPECT_TRUE(Json::fromJson<QuilloNew>(R"({"cols":80,"rows":24})", Json::Form::wire));
}

TEST(WireFixtures, AnEmptyTableIsWrittenAsAnEmptyObject) {
    // A default record has nothing in it, yet all four keys are written. The table of skipped
    // entries must come out as {} and not as [] or a missing key.
    RemoteCleanResult result;
    EXPECT_EQ(Term::wireEncoder.encode(result), R"({"cleaned":[],"skipped":{},"freedBytes":0,"errors":[]})");
}

}  // namespace
}  // namespace wireFixturesTest
