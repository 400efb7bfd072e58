/*
 * Checks when a push may be sent and what it says. The overloaded, lowDisk and blockedTerminal
 * rules answer nullopt to stay quiet, or a function that builds the message for a language. They
 * remember earlier calls and compare them with the clock, so the order of calls inside a test
 * matters. The tests move that clock by hand to the last second before a limit and then onto it.
 * The wording is also checked directly through the static message functions, which need neither
 * clock nor history.
 */
#include "LinkCore/PushRules.hpp"

#include <gtest/gtest.h>

namespace pushRulesTest {
namespace {

// Rules on a clock the test moves, for a machine called "Studio".
struct Rules {
    double seconds = 1'000'000;
    // The clock callback reads seconds at each call, so changing the member moves time at once. It
    // captures this, so the struct has to stay where it was made.
    PushRules rules{{[this] { return Clock::fromSecondsSince1970(seconds); }, [] { return std::string("Studio"); }}};
};

QuilloTerminal terminal(std::string address, std::string agent, std::optional<std::string> kind,
                        std::optional<std::string> msg = std::nullopt) {
    QuilloTerminal t;
    t.address = std::move(address);
    t.agent = std::move(agent);
    t.state = "blocked";
    t.kind = std::move(kind);
    t.msg = std::move(msg);
    return t;
}

TEST(PushRules, OverloadIsToldAfterFiveMinutesCriticalAtOnceAndLoadAtMostEveryHalfHour) {
    // The steps share one Rules object and build on each other. Busy at 400 ends the first spell,
    // so the next one counts from 2200 and is told at 2500. The half hour then runs from that
    // push: 4299 is 1799 s later and stays quiet, 4300 is 1800 s later and is told.
    const struct Step {
        double at;
        const char* level;
        bool told;
    } steps[] = {
        {0, "overloaded", false},    {100, "overloaded", false},  {299, "overloaded", false},
        {300, "overloaded", true},    // five minutes into the spell
        {360, "critical", false},     // "load" fired less than 1800 s ago
        {400, "busy", false},         {2200, "overloaded", false},  // the spell starts again
        {2499, "overloaded", false},  {2500, "overloaded", true},
        {2600, "ok", false},          {4299, "critical", false},    // critical at once, but the half hour
        {4300, "critical", true},
    };
    Rules r;
    const double start = r.seconds;
    for (const Step& s : steps) {
        r.seconds = start + s.at;
        EXPECT_EQ(r.rules.overloaded(s.level, std::nullopt, std::nullopt, std::nullopt).has_value(), s.told)
            << s.at << " " << s.level;
    }
}

TEST(PushRules, OverloadWordsFallBackToEnglishThenToTheInvitation) {
    Rules r;
    auto none = r.rules.overloaded("critical", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_EQ((*none)(AppLanguage::en), (PushMessage{"load", "Studio is overloaded",
                                                     "Open Tavrin Kelvane to see what loads it.", {}, {}}));
    EXPECT_EQ((*none)(AppLanguage::ru).body, "Откройте Tavrin Kelvane, чтобы посмотреть, что его нагружает.");
    // The title begins with a Latin name, so a right-to-left mark comes first; otherwise the text
    // would take its direction from "Studio".
    EXPECT_EQ((*none)(AppLanguage::he).title, "\u200FStudio עמוס מדי");

    PushMessage ru = PushRules::overloadMessage(AppLanguage::ru, "Studio", "CPU at 100 %", std::nullopt, std::nullopt);
    PushMessage he = PushRules::overloadMessage(AppLanguage::he, "Studio", "CPU at 100 %", std::nullopt, std::nullopt);
    EXPECT_EQ(ru.title, "Studio перегружен");
    EXPECT_EQ(ru.body, "CPU at 100 %");
    EXPECT_EQ(he.body, "CPU at 100 %");  // nothing Hebrew in it, so no mark
    // The last argument is the Hebrew text and wins over the English "x". It already begins with a
    // Hebrew letter and gets no mark.
    EXPECT_EQ(PushRules::overloadMessage(AppLanguage::he, "Studio", "x", std::nullopt, "מעבד עמוס").body,
              "מעבד עמוס");
}

TEST(PushRules, LowDiskBelowTheThresholdOnlyAndAtMostEverySixHours) {
    Rules r;
    // Free space equal to the threshold is not yet low.
    EXPECT_FALSE(r.rules.lowDisk(15.0, 15.0));
    // The unrounded value is compared: 14.96 is below 15 and is told, although the text shows it
    // as 15.0.
    auto told = r.rules.lowDisk(14.96, 15.0);
    ASSERT_TRUE(told);
    EXPECT_EQ((*told)(AppLanguage::en),
              (PushMessage{"disk", "Studio is low on disk space", "15.0 GB free. Tools → Clean up can free some.", {}, {}}));
    EXPECT_EQ((*told)(AppLanguage::ru).title, "На Studio мало места");
    EXPECT_EQ((*told)(AppLanguage::he).body, "פנויים 15.0 ג״ב. בלשונית \"תחזוקה\" אפשר לנקות את המיותר.");
    // 21599 s is one second short of six hours. The refused call must not restart the wait, or the
    // one at 21600 s would be refused too.
    r.seconds += 21599;
    EXPECT_FALSE(r.rules.lowDisk(3, 15));
    r.seconds += 1;
    EXPECT_TRUE(r.rules.lowDisk(3, 15));
}

TEST(PushRules, SignInWaitsAreToldOncePerAgentAnHourOtherWaitsPerTerminalEveryTwentySeconds) {
    Rules r;
    // A sign-in wait is counted by agent, so w/2 with the same agent stays quiet while codex has
    // an hour of its own.
    EXPECT_TRUE(r.rules.blockedTerminal(terminal("w/1", "claude", "auth")));
    EXPECT_FALSE(r.rules.blockedTerminal(terminal("w/2", "claude", "auth")));
    EXPECT_TRUE(r.rules.blockedTerminal(terminal("w/3", "codex", "auth")));
    // The sign-in push for w/1 does not hold back its other waits, which have their own limit. A
    // wait without a kind, as in the next call, belongs to those.
    EXPECT_TRUE(r.rules.blockedTerminal(terminal("w/1", "claude", "permission")));
    EXPECT_TRUE(r.rules.blockedTerminal(terminal("w/2", "claude", std::nullopt)));
    r.seconds += 19;
    // A different kind does not help: permission and question on one terminal share the twenty
    // seconds.
    EXPECT_FALSE(r.rules.blockedTerminal(terminal("w/1", "claude", "question")));
    r.seconds += 1;
    EXPECT_TRUE(r.rules.blockedTerminal(terminal("w/1", "claude", "question")));
    // 19 + 1 + 3580 makes 3600 s since the first sign-in push, so the agent may be told again,
    // from a new terminal too.
    r.seconds += 3600 - 20;
    EXPECT_TRUE(r.rules.blockedTerminal(terminal("w/9", "claude", "auth")));
}

TEST(PushRules, TheBlockedNoticeNamesTheStateTheTerminalAndTheMachine) {
    const QuilloTerminal asks = terminal("w/1", "claude", "permission", "Run rm -rf build?");
    EXPECT_EQ(PushRules::blockedMessage(AppLanguage::en, asks, "Studio"),
              (PushMessage{"quillo", "claude asks for permission", "Run rm -rf build?\nquillo w/1 on Studio", {},
                           "w/1"}));
    // Without a msg the body is just the line with the place, with no empty line before it.
    const QuilloTerminal bare = terminal("w/2", "codex", "other");
    EXPECT_EQ(PushRules::blockedMessage(AppLanguage::ru, bare, "Studio").title, "codex ждёт вас");
    EXPECT_EQ(PushRules::blockedMessage(AppLanguage::ru, bare, "Studio").body, "quillo w/2 на Studio");
    PushMessage he = PushRules::blockedMessage(AppLanguage::he, bare, "Studio");
    EXPECT_EQ(he.title, "codex ממתין לך");
    EXPECT_EQ(he.body, "\u200Fquillo w/2 ב-Studio");
    QuilloTerminal stateless = bare;
    // A terminal that reports no state still gets a title.
    stateless.state.reset();
    EXPECT_EQ(PushRules::blockedMessage(AppLanguage::en, stateless, "Studio").title, "codex waiting for you");
}

}  // namespace
}  // namespace pushRulesTest
