// The helper program ranking links last inside network namespaces made for each test:
// requests over its socket, routes read with ip, and every way the helper can end.

#include "helper/RankHelper.hpp"

#include "Platform/UnixSocket.hpp"
#include "VantorCore/Fans/HelperService.hpp"
#include "VantorCore/NetGuard/RankNamespace.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <sys/socket.h>

namespace helperRankTest {
namespace {

using rankHelper::RankHelper;
using rankHelper::Outcome;

// One helper serves the whole test, so each request starts from the ranking the one before it
// left. The metric shows the state: a0 reads 100 when released and 1000100 when ranked, a million
// more, which puts it behind b0.
TEST(HelperRank, RanksWhatTheAppNamesAndKeepsItRanked) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    RankHelper helper(ns);
    helper.start();
    // Outcome is an optional pair, so a link that closes without a reply fails this comparison
    // just as a refusal does.
    EXPECT_EQ(helper.rank({"a0"}), (Outcome{{true, ""}}));
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");
    EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100");
    EXPECT_NE(ns.ip("-4 route get 1.1.1.1").find("dev b0"), std::string::npos);
    EXPECT_NE(ns.ip("-6 route get 2606:4700::1111").find("dev b0"), std::string::npos);
    // Repeating a request must not add the million again: a0 stays at 1000100 and does not climb
    // to 2000100.
    EXPECT_EQ(helper.rank({"a0"}), (Outcome{{true, ""}}));
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");

    // Put back by someone else: ranked again as soon as the kernel tells of it.
    ns.ip("-4 route replace default via 10.1.0.1 dev a0 metric 100");
    // The space after 100 matters: "metric 1000100" also begins with "metric 100", so without it a
    // ranked route would look like the one put back.
    EXPECT_TRUE(within(helperPatience, [&] { return ns.ip("-4 route show default dev a0").find("metric 100 ") == std::string::npos; }))
        << ns.ip("-4 route show default dev a0");
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");

    struct Row {
        std::vector<std::string> names;
        std::string message;
    };
    // The lo row has to stay last, because the metric check after the loop sees the state that row
    // leaves behind.
    for (const Row& row : {Row{{"a0/1"}, "not interface names"}, Row{{"zz9", "a0"}, "no interface zz9"},
                           Row{{"lo"}, "no interface lo"}}) {
        EXPECT_EQ(helper.rank(row.names), (Outcome{{false, row.message}})) << row.message;
    }
    // The refused list changed nothing; the one with a good name among bad ones ranked it;
    // lo alone released it.
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "100");
    EXPECT_EQ(helper.rank({"a0"}), (Outcome{{true, ""}}));

    EXPECT_EQ(helper.rank({}), (Outcome{{true, ""}}));
    EXPECT_EQ(ns.routes(), before);
    EXPECT_TRUE(helper.child.logText().find("ranked last: a0") != std::string::npos);
    EXPECT_EQ(helper.child.stop(), 0);
}

TEST(HelperRank, EveryWayTheHelperEndsLeavesTheRoutesAsTheyWere) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    enum class End { term, killThenStart, killThenHandBack };
    for (End end : {End::term, End::killThenStart, End::killThenHandBack}) {
        RankHelper helper(ns);
        helper.start();
        // Fatal on failure: if nothing was ranked, unchanged routes at the end would prove
        // nothing.
        ASSERT_EQ(helper.rank({"a0", "b0"}), (Outcome{{true, ""}}));
        ASSERT_EQ(ns.defaultMetric("-6", "b0"), "1000200");
        switch (end) {
        case End::term: EXPECT_EQ(helper.child.stop(SIGTERM), 0); break;
        case End::killThenStart:
            // SIGKILL cannot be caught, so the helper has no chance to restore anything itself;
            // that falls to a later run of the program.
            helper.child.stop(SIGKILL);
            helper.start();
            helper.child.stop(SIGTERM);
            break;
        case End::killThenHandBack:
            helper.child.stop(SIGKILL);
            // Runs the program once with --hand-back instead of serving the socket, waits for it
            // and yields its exit code, or -1 when it did not exit normally.
            EXPECT_EQ(helper.handBack(), 0);
            break;
        }
        EXPECT_EQ(ns.routes(), before) << static_cast<int>(end);
    }
}

TEST(HelperRank, AKillAtAnyMomentOfRankingIsUndoneByTheNextStart) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    RankHelper helper(ns);
    for (int round = 0; round < 20; ++round) {
        helper.start();
        // Sends the request and closes without reading a reply, so the kill after the random pause
        // of up to 20 ms can land before, during or after the ranking.
        helper.rank({"a0", "b0"}, false);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(random));
        helper.child.stop(SIGKILL);
        // start() returns as soon as child.starts() has grown, and the routes are compared with no
        // further wait, so the undoing has to be finished by then.
        helper.start();
        EXPECT_EQ(ns.routes(), before) << "round " << round;
        helper.child.stop(SIGKILL);
    }
}

TEST(HelperRank, TheWatchdogReleasesTheRankingAMinuteAfterTheLastRequest) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    RankNamespace::Inside inside(ns.name);
    TestFolder folder;
    FanFixture{}.write(folder / "sys");
    CeilingFixture cgroups{folder.path()};
    // A clock the test moves by hand. The requests come at 1000 and 1059; at 1119, exactly 60
    // seconds after the second, a0 is still ranked, and at 1120 it is released. Had the second
    // request not counted, 1119 would already be too late. The service's callbacks refer to now
    // and lines, so both are declared before it.
    double now = 1000;
    std::vector<std::string> lines;
    HelperService service({folder / "sys", {cgroups.cgroup, cgroups.proc}, folder / "state/helper.json"},
                          [&] { return now; }, [&](const std::string& line) { lines.push_back(line); },
                          [] { return 0; });
    ASSERT_EQ(service.setLastRank({"a0"}), (HelperService::Outcome{true, ""}));
    now += 59;
    ASSERT_EQ(service.setLastRank({"a0"}), (HelperService::Outcome{true, ""}));
    // Ranked links keep the helper alive long after its last other activity.
    now += 60;
    EXPECT_FALSE(service.watchdogTick());
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");
    now += 1;
    EXPECT_FALSE(service.watchdogTick());
    EXPECT_EQ(ns.routes(), before);
    EXPECT_TRUE(service.ranked().empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "watchdog: no word from the app, ranking released"), lines.end());
    // The request repeated at 1059 changed nothing and so logged nothing; one line stands for
    // both.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ranked last: a0"), 1);
    // Handing every link back names what stays ranked: nothing.
    ASSERT_EQ(service.setLastRank({"a0"}), (HelperService::Outcome{true, ""}));
    ASSERT_EQ(service.setLastRank({}), (HelperService::Outcome{true, ""}));
    EXPECT_EQ(lines.back(), "ranked last: ");
    // Now 1320, with nothing ranked and 200 seconds gone since the last request: the tick answers
    // true, which it did not do at 1120 even though it had just released a0.
    now += 200;
    EXPECT_TRUE(service.watchdogTick());
}

}  // namespace
}  // namespace helperRankTest
