/*
 * Tests the two questions put to logind in two steps: first the parsers on plain text, then the
 * functions that run loginctl and busctl. Small fake programs stand in for both; they write their
 * arguments to a file and print a prepared answer, so the command line and the reading of the
 * output are checked without logind. Failures give nullopt, which is kept apart from a valid but
 * empty answer.
 */
#include "Platform/Logind.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Actions/FakeProgram.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LogindTest, SessionHintsReadFromKeyValueLines) {
    Logind::SessionHints h = Logind::parseSessionHints("IdleHint=yes\r\nIdleSinceHint=1734000000123456\nLockedHint=no\n");
    EXPECT_EQ(h.idle, true);
    EXPECT_EQ(h.idleSinceMicros, 1734000000123456u);
    EXPECT_EQ(h.locked, false);

    // Lines that do not read leave their hint absent; unknown keys are passed over.
    h = Logind::parseSessionHints("Id=4\nIdleHint=perhaps\nIdleSinceHint=-5\nLockedHint\nState=active");
    EXPECT_EQ(h.idle, std::nullopt);
    EXPECT_EQ(h.idleSinceMicros, std::nullopt);
    EXPECT_EQ(h.locked, std::nullopt);
    // The number is larger than 64 bits can hold and must leave the hint absent, not wrap or stop
    // at the maximum.
    EXPECT_EQ(Logind::parseSessionHints("IdleSinceHint=99999999999999999999999").idleSinceMicros, std::nullopt);
}

TEST(LogindTest, InhibitorsReadOnlyFromTheExpectedShape) {
    // The D-Bus type a(ssssuu) is an array of records with four strings and two unsigned 32-bit
    // numbers. The outer brackets of data hold the call's return values, here one list, so [[]] is
    // an empty list while [] has no list at all and is refused.
    auto list = Logind::parseInhibitors(
        R"j({"type":"a(ssssuu)","data":[[["sleep:idle","Videos","Playing","block",1000,4242],)j"
        R"j(["shutdown","upd","Updating","delay",0,77]]]})j");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], (Logind::Inhibitor{"sleep:idle", "Videos", "Playing", "block", 1000, 4242}));
    EXPECT_TRUE((*list)[0].holds("idle"));
    EXPECT_TRUE((*list)[0].holds("sleep"));
    // The colon-separated words are compared whole, so part of a word does not match.
    EXPECT_FALSE((*list)[0].holds("idl"));
    EXPECT_FALSE((*list)[1].holds("idle"));
    EXPECT_EQ(Logind::parseInhibitors(R"j({"type":"a(ssssuu)","data":[[]]})j"), std::vector<Logind::Inhibitor>{});

    // These break the shape in different ways: no JSON, another type, a missing field, a number
    // where a string belongs. Of the numbers, -1 is below the unsigned range and 4294967296 is one
    // above the 32-bit maximum.
    const char* bad[] = {
        "",
        "a(ssssuu) 0",
        R"j({"type":"as","data":[["idle"]]})j",
        R"j({"type":"a(ssssuu)","data":[]})j",
        R"j({"type":"a(ssssuu)","data":[[["idle","x","y","block",1000]]]})j",
        R"j({"type":"a(ssssuu)","data":[[["idle","x","y","block",1000,-1]]]})j",
        R"j({"type":"a(ssssuu)","data":[[["idle","x","y","block",1000,4294967296]]]})j",
        R"j({"type":"a(ssssuu)","data":[[[1,"x","y","block",1000,42]]]})j",
    };
    for (const char* text : bad) EXPECT_EQ(Logind::parseInhibitors(text), std::nullopt) << text;
}

TEST(LogindTest, TheProgramsAreRunWithTheirArgumentsAndFailuresGiveNothing) {
    TestFolder folder;
    const std::string dir = folder.path().string();
    // The script prints each argument on a line of its own, so the comparison below also catches
    // arguments that were joined, split or reordered.
    std::string loginctl = fakeProgram(folder.path(), "loginctl",
                                       "printf '%s\\n' \"$@\" > '" + dir + "/args'\necho LockedHint=yes");
    auto hints = Logind::sessionHints(loginctl, 5);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->locked, true);
    EXPECT_EQ(Files::read(folder / "args").value_or(""),
              "--no-pager\nshow-session\nauto\n--property=IdleHint\n--property=IdleSinceHint\n--property=LockedHint\n");

    std::string busctl = fakeProgram(folder.path(), "busctl",
                                     "printf '%s\\n' \"$@\" > '" + dir + "/bus-args'\n"
                                     "echo '{\"type\":\"a(ssssuu)\",\"data\":[[]]}'");
    // No inhibitors is a proper answer, so this must be an empty list and not nullopt.
    EXPECT_EQ(Logind::inhibitors(busctl, 5), std::vector<Logind::Inhibitor>{});
    EXPECT_EQ(Files::read(folder / "bus-args").value_or(""),
              "--system\n--json=short\ncall\norg.freedesktop.login1\n/org/freedesktop/login1\n"
              "org.freedesktop.login1.Manager\nListInhibitors\n");

    // This program prints a good line but exits with 1, so its output must be dropped. The next
    // one would answer only after 5 s, far beyond the 0.3 s allowed; an empty name and a missing
    // file complete the failures.
    std::string failing = fakeProgram(folder.path(), "failing", "echo LockedHint=yes; exit 1");
    std::string slow = fakeProgram(folder.path(), "slow", "sleep 5; echo LockedHint=yes");
    for (const std::string& program : {std::string(), failing, slow, dir + "/missing"}) {
        EXPECT_EQ(Logind::sessionHints(program, 0.3), std::nullopt) << program;
        EXPECT_EQ(Logind::inhibitors(program, 0.3), std::nullopt) << program;
    }
}

}  // namespace
