// Ranking links last through their default routes, on real routes in namespaces made for
// each test: this process enters the namespace for the test and leaves it afterwards.

#include "VantorCore/NetGuard/NetGuardRank.hpp"

#include "TestFolder.hpp"
#include "VantorCore/NetGuard/RankNamespace.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <net/if.h>

namespace netGuardRankTest {
namespace {

// Each call of rank() makes a new instance on the same state file and proc folder. What one
// instance stored is thus visible to the next, as it would be after a restart.
struct NetGuardRankTest : ::testing::Test {
    TestFolder folder;
    RankNamespace ns;
    std::filesystem::path state = folder / "state/netguard-rank.json";
    std::filesystem::path proc = folder / "proc";

    void SetUp() override {
        std::filesystem::create_directories(proc / "sys/kernel/random");
        // Needs the folder made above, because the stream creates the file but not its parents. A
        // later call replaces the id, which acts as a reboot.
        boot("boot-one");
    }
    void boot(const std::string& id) const { std::ofstream(proc / "sys/kernel/random/boot_id") << id << "\n"; }
    NetGuardRank rank() const { return NetGuardRank(state, proc); }
    // Where the namespace sends 1.1.1.1 and 2606:4700::1111.
    std::string via4() const { return ns.ip("-4 route get 1.1.1.1"); }
    std::string via6() const { return ns.ip("-6 route get 2606:4700::1111"); }
};

TEST_F(NetGuardRankTest, RanksOnlyTheNamedLinksAndGivesEveryRouteBack) {
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    // Declared before the ranking, so that the ranking is destroyed while the process is still
    // inside the namespace.
    RankNamespace::Inside inside(ns.name);
    NetGuardRank ranking = rank();
    ASSERT_EQ(ranking.set({"a0"}), std::nullopt);
    // The original metric 100 plus the band of 1000000.
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");
    EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100");
    EXPECT_EQ(ns.defaultMetric("-4", "b0"), "200");
    // b0's 200 now beats a0's 1000100, so traffic really moves; the metrics alone would not show
    // that.
    EXPECT_NE(via4().find("dev b0"), std::string::npos) << via4();
    EXPECT_NE(via6().find("dev b0"), std::string::npos) << via6();
    EXPECT_EQ(ranking.interfaces(), std::vector<std::string>{"a0"});

    // Asked again: the band is never added to a value already ours.
    ASSERT_EQ(ranking.set({"a0"}), std::nullopt);
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");
    EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100");

    // Another link named instead: a0 is given back, b0 ranked.
    ASSERT_EQ(ranking.set({"b0"}), std::nullopt);
    // The list given to set() is the whole wish, not an addition: a link that is no longer named
    // gets its own metric back.
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "100");
    EXPECT_EQ(ns.defaultMetric("-6", "b0"), "1000200");

    ASSERT_EQ(ranking.set({}), std::nullopt);
    EXPECT_TRUE(ranking.interfaces().empty());
    EXPECT_EQ(ns.routes(), before);
}

TEST_F(NetGuardRankTest, AnOriginalPutBackBySomeoneElseIsRankedAgain) {
    SKIP_WITHOUT_NAMESPACES(ns);
    RankNamespace::Inside inside(ns.name);
    NetGuardRank ranking = rank();
    ASSERT_EQ(ranking.set({"a0"}), std::nullopt);
    // The metric is part of what identifies a route, so this adds a second default at 100 beside
    // the ranked one. The link would win again until recheck() removes it.
    ns.ip("-4 route replace default via 10.1.0.1 dev a0 metric 100");
    ns.ip("-6 route replace default via fd01::1 dev a0 metric 100");
    ranking.recheck();
    // Comparing the whole output also shows that a single route is left.
    EXPECT_EQ(ns.ip("-4 route show default dev a0"), "default via 10.1.0.1 metric 1000100 \n");
    EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100");
    // The space after 100 matters: without it the search would also match the ranked "metric
    // 1000100".
    EXPECT_EQ(ns.ip("-6 route show default dev a0").find("metric 100 "), std::string::npos);
}

TEST_F(NetGuardRankTest, AnExpiringRouteKeepsItsTimeLeftWhenRankedAndReleased) {
    SKIP_WITHOUT_NAMESPACES(ns);
    // Done before the ranking exists, so that the expiring route is what it finds as the original.
    ns.ip("-6 route replace default via fd01::1 dev a0 metric 100 expires 600");
    RankNamespace::Inside inside(ns.name);
    NetGuardRank ranking = rank();
    // Seconds left of the 600 given: "metric M expires Ssec".
    auto left = [&](const std::string& metric) {
        const std::string shown = ns.ip("-6 route show default dev a0");
        const std::string mark = "metric " + metric + " expires ";
        const std::size_t at = shown.find(mark);
        // atoi stops at "sec", so "expires 598sec" gives 598. A missing route gives -1, which
        // fails the lower bounds below.
        return at == std::string::npos ? -1 : std::atoi(shown.c_str() + at + mark.size());
    };
    ASSERT_EQ(ranking.set({"a0"}), std::nullopt);
    // Ten seconds are allowed for the test itself to run.
    EXPECT_GE(left("1000100"), 590);
    ranking.clear();
    EXPECT_GE(left("100"), 590);
    // The upper bound catches a route given back with more time than it started with.
    EXPECT_LE(left("100"), 600);
}

TEST_F(NetGuardRankTest, NamesNoRankableLinkHasAreRefusedAndTheOthersRankedAllTheSame) {
    SKIP_WITHOUT_NAMESPACES(ns);
    RankNamespace::Inside inside(ns.name);
    // Linux interface names hold at most 15 characters, so no link can carry this one.
    const std::string longName(16, 'a');
    struct Row {
        std::vector<std::string> names;
        std::optional<std::string> error;
    };
    // The rows place the bad name before and after the good one. With two bad names, the last is
    // the one reported; lo exists but is refused in the same words.
    for (const Row& row : {Row{{"zz9", "a0"}, "no interface zz9"}, Row{{"a0", "lo"}, "no interface lo"},
                           Row{{"a0", longName}, "no interface " + longName},
                           Row{{"zz8", "a0", "zz9"}, "no interface zz9"}}) {
        NetGuardRank ranking = rank();
        EXPECT_EQ(ranking.set(row.names), row.error);
        EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100") << row.names.front();
        EXPECT_EQ(ranking.interfaces(), std::vector<std::string>{"a0"});
        // Gives a0 its metric 100 back, so that each row starts from the same routes.
        ranking.clear();
        EXPECT_EQ(ns.defaultMetric("-4", "a0"), "100");
    }
}

TEST_F(NetGuardRankTest, ARouteOverSeveralLinksIsLeftAlone) {
    SKIP_WITHOUT_NAMESPACES(ns);
    // One route with two next hops belongs to both links, so raising its metric for a0 would push
    // b0 back as well.
    ns.ip("route add default metric 50 nexthop via 10.1.0.1 dev a0 nexthop via 10.2.0.1 dev b0");
    const std::string before = ns.routes();
    RankNamespace::Inside inside(ns.name);
    NetGuardRank ranking = rank();
    // The error reports the shared route, yet the link's own routes are ranked all the same, so an
    // error here does not mean that nothing changed.
    EXPECT_EQ(ranking.set({"a0"}), "the system refused to rank a0");
    // The link's own routes are ranked; the shared one is as it was.
    EXPECT_NE(ns.ip("route show default").find("default metric 50"), std::string::npos);
    EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100");
    ranking.clear();
    EXPECT_EQ(ns.routes(), before);
}

TEST_F(NetGuardRankTest, ALinkGoneWhileRankedIsDroppedAndItsNamesakeLeftAlone) {
    SKIP_WITHOUT_NAMESPACES(ns);
    RankNamespace::Inside inside(ns.name);
    NetGuardRank ranking = rank();
    ASSERT_EQ(ranking.set({"a0"}), std::nullopt);
    // The kernel drops the link's routes along with it, so there is nothing left to give back.
    ns.ip("link del a0");
    // A new a0 whose default looks like one of ours.
    ns.ip("link add a0 type dummy");
    ns.ip("addr add 10.9.0.2/24 dev a0");
    ns.ip("link set a0 up");
    // Name and metric match what the ranking left behind, but the new link has an index of its
    // own. Going by the name alone would turn this route into one with metric 100.
    ns.ip("route add default via 10.9.0.1 dev a0 metric 1000100");
    const std::string before = ns.routes();
    ranking.recheck();
    EXPECT_EQ(ns.routes(), before);
    ASSERT_EQ(ranking.set({}), std::nullopt);
    EXPECT_TRUE(ranking.interfaces().empty());
    EXPECT_EQ(ns.routes(), before);
}

TEST_F(NetGuardRankTest, AReleaseTheKernelRefusesStaysHeldAndIsTriedAgain) {
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    RankNamespace::Inside inside(ns.name);
    NetGuardRank ranking = rank();
    ASSERT_EQ(ranking.set({"a0"}), std::nullopt);
    // Without its address the link's gateway is out of reach: the original cannot come back.
    ns.ip("-6 addr del fd01::2/64 dev a0");
    // A refused release is not reported as an error; it shows in interfaces(), which keeps naming
    // a0.
    EXPECT_EQ(ranking.set({}), std::nullopt);
    EXPECT_EQ(ranking.interfaces(), std::vector<std::string>{"a0"});
    EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100");
    // A fresh instance reads the held entry from the state file, so the pending release survives a
    // restart.
    EXPECT_EQ(rank().interfaces(), std::vector<std::string>{"a0"});
    // nodad makes the address usable at once; with duplicate address detection the gateway could
    // still be out of reach at the recheck below.
    ns.ip("-6 addr add fd01::2/64 dev a0 nodad");
    ranking.recheck();
    EXPECT_TRUE(ranking.interfaces().empty());
    EXPECT_EQ(ns.routes(), before);
    EXPECT_TRUE(rank().interfaces().empty());
}

TEST_F(NetGuardRankTest, ALaterInstanceOfTheSameBootGivesBackWhatAnEarlierOneHeld) {
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    RankNamespace::Inside inside(ns.name);
    // The instance is gone at the end of this statement while the routes stay ranked: destruction
    // gives nothing back, and the state file carries what is owed.
    ASSERT_EQ(rank().set({"a0", "b0"}), std::nullopt);
    const std::string ranked = ns.routes();
    {
        // Another boot's entries are not ours to give back.
        boot("boot-two");
        NetGuardRank other = rank();
        EXPECT_TRUE(other.interfaces().empty());
        // Nothing is held for this boot, so clearing changes no route. The stored entries must
        // survive it too, since the later instance still finds both links.
        other.clear();
        EXPECT_EQ(ns.routes(), ranked);
        boot("boot-one");
    }
    NetGuardRank later = rank();
    EXPECT_EQ(later.interfaces(), (std::vector<std::string>{"a0", "b0"}));
    later.clear();
    EXPECT_EQ(ns.routes(), before);
    EXPECT_TRUE(rank().interfaces().empty());
}

TEST_F(NetGuardRankTest, HeldEntriesOfEitherWayAreGivenBackByTheirRoutesWhenNoManagerRunsThem) {
    SKIP_WITHOUT_NAMESPACES(ns);
    const std::string before = ns.routes();
    RankNamespace::Inside inside(ns.name);
    // Looked up after entering the namespace, because an index has meaning only within its own
    // namespace.
    const std::string index = std::to_string(::if_nametoindex("a0"));
    std::filesystem::create_directories(state.parent_path());
    // On Linux, family 2 is AF_INET and 10 is AF_INET6.
    const std::string originals = R"("originals": [{"family": 2, "metric": 100}, {"family": 10, "metric": 100}])";
    // As written before links were ranked any other way; and one ranked through a
    // NetworkManager no longer on the bus.
    for (const std::string& extra :
         {std::string(), std::string(R"(, "backend": "networkmanager", "settings": [{"family": 2, "metric": -1}])")}) {
        // Builds the ranked state by hand, as no instance did the ranking here. The ranked route
        // is added before the original is deleted, so the link keeps a default route throughout.
        ns.ip("-4 route replace default via 10.1.0.1 dev a0 metric 1000100");
        ns.ip("-4 route del default via 10.1.0.1 dev a0 metric 100");
        ns.ip("-6 route replace default via fd01::1 dev a0 metric 1000100");
        ns.ip("-6 route del default via fd01::1 dev a0 metric 100");
        // Makes sure the routes are really in the ranked state, so that the comparison at the end
        // proves something was given back.
        ASSERT_EQ(ns.defaultMetric("-6", "a0"), "1000100");
        // The file has to be complete before the instance below is made, since its entries are
        // expected right after construction.
        std::ofstream(state) << R"({"bootId": "boot-one", "links": [{"link": "a0", "ifindex": )" << index << ", "
                             << originals << extra << "}]}\n";
        // Nothing listens at this bus address, so the second entry cannot be released through
        // NetworkManager and has to fall back on its stored originals.
        NetGuardRank ranking(state, proc, "unix:path=" + (folder / "no-bus").string());
        EXPECT_EQ(ranking.interfaces(), std::vector<std::string>{"a0"});
        ranking.clear();
        EXPECT_TRUE(ranking.interfaces().empty()) << extra;
        EXPECT_EQ(ns.routes(), before) << extra;
    }
}

}  // namespace
}  // namespace netGuardRankTest
