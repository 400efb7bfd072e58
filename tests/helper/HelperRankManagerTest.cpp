// The helper program ranking a link that NetworkManager runs: through a stand-in for
// NetworkManager on a private bus, inside network namespaces made for each test, with the
// kernel's routes read with ip to show that they are never touched behind its back.

#include "helper/FakeNetworkManager.hpp"
#include "helper/RankHelper.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace helperRankManagerTest {
namespace {

using fakeNetworkManager::FakeNetworkManager;
using fakeNetworkManager::Settings;
using rankHelper::Outcome;
using rankHelper::RankHelper;

const Outcome ranked{{true, ""}};

std::uint32_t ifindexOf(const RankNamespace& ns, const std::string& link) {
    const nlohmann::json links = nlohmann::json::parse(ns.ip("-j link show " + link), nullptr, false);
    if (!links.is_array() || links.empty()) return 0;
    return links[0].value("ifindex", 0u);
}

// The stand-in's connection with both families' route metrics set to `metric`.
Settings withMetric(std::int64_t metric) {
    Settings settings = FakeNetworkManager::given();
    settings["ipv4"]["route-metric"] = metric;
    settings["ipv6"]["route-metric"] = metric;
    return settings;
}

#define SKIP_WITHOUT_BUS(bus)                                                 \
    do {                                                                      \
        if (!SdBus::api()) GTEST_SKIP() << "libsystemd is needed";            \
        if ((bus).address.empty()) GTEST_SKIP() << "dbus-daemon is needed";   \
    } while (0)

TEST(HelperRankManager, RanksThroughItsSettingsAndAgainWhenTheDeviceIsActivatedAnew) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const std::string before = ns.routes();
    FakeNetworkManager manager(bus.address, {.name = "a0", .ifindex = ifindexOf(ns, "a0")});
    ASSERT_TRUE(manager.ready());
    // The stand-in runs in this program, whose main thread is now in the namespace.
    RankNamespace::Inside inside(ns.name);
    RankHelper helper(ns);
    helper.extra = {"--system-bus", bus.address};
    helper.start();

    EXPECT_EQ(helper.rank({"a0"}), ranked);
    std::vector<fakeNetworkManager::Reapplied> got = manager.reapplied();
    ASSERT_EQ(got.size(), 1u) << helper.child.logText();
    // The kernel's metric plus the band for each family, the version read, all else as given.
    EXPECT_EQ(got[0].settings, withMetric(1'000'100));
    EXPECT_EQ(got[0].version, 5u);
    EXPECT_EQ(ns.routes(), before);
    // Already ranked: nothing more to ask.
    EXPECT_EQ(helper.rank({"a0"}), ranked);
    EXPECT_EQ(manager.reapplied().size(), 1u);

    // Activated anew from its own settings: ranked again at once.
    manager.reactivate();
    EXPECT_TRUE(within(helperPatience, [&] { return manager.reapplied().size() == 2; })) << helper.child.logText();
    got = manager.reapplied();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].settings, withMetric(1'000'100));
    EXPECT_EQ(got[1].version, 7u);

    // Released: the settings' own value (none, -1) applied again.
    EXPECT_EQ(helper.rank({}), ranked);
    got = manager.reapplied();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].settings, withMetric(-1));
    EXPECT_EQ(ns.routes(), before);

    // Settings applied by someone else meanwhile are theirs: the release leaves them. The
    // helper also looks again on its own (every watchdog step, and on news of a route, such
    // as a link-local address settling): a look between their settings and the release
    // ranks them again, and the release then gives their own value back. Such a try does not
    // show what the release does with settings not its own, so it is made again.
    bool left = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(helper.rank({"a0"}), ranked);
        const std::size_t asked = manager.reapplied().size();
        manager.reactivate(true);
        const std::uint64_t theirs = manager.version();
        EXPECT_EQ(helper.rank({}), ranked);
        got = manager.reapplied();
        left = got.size() == asked;
        if (left) break;
        ASSERT_EQ(got.size(), asked + 2) << helper.child.logText();
        EXPECT_EQ(got[asked].settings, withMetric(1'000'100));
        EXPECT_EQ(got[asked].version, theirs);
        EXPECT_EQ(got[asked + 1].settings, withMetric(-1));
    }
    EXPECT_TRUE(left) << "the helper looked again before every release";

    // A kill leaves what to give back in the state file: the hand-back applies it.
    const std::size_t asked = manager.reapplied().size();
    EXPECT_EQ(helper.rank({"a0"}), ranked);
    helper.child.stop(SIGKILL);
    EXPECT_EQ(helper.handBack(), 0);
    got = manager.reapplied();
    ASSERT_EQ(got.size(), asked + 2);
    EXPECT_EQ(got[asked].settings, withMetric(1'000'100));
    EXPECT_EQ(got[asked + 1].settings, withMetric(-1));
    EXPECT_EQ(ns.routes(), before);
}

TEST(HelperRankManager, AnActiveConnectionWithoutActivationFlagsCountsAsNetworkManagersOwn) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const std::string before = ns.routes();
    FakeNetworkManager manager(bus.address, {.name = "a0", .ifindex = ifindexOf(ns, "a0"), .flags = false});
    ASSERT_TRUE(manager.ready());
    RankNamespace::Inside inside(ns.name);
    RankHelper helper(ns);
    helper.extra = {"--system-bus", bus.address};
    helper.start();
    EXPECT_EQ(helper.rank({"a0"}), ranked);
    ASSERT_EQ(manager.reapplied().size(), 1u) << helper.child.logText();
    EXPECT_EQ(manager.reapplied()[0].settings, withMetric(1'000'100));
    EXPECT_EQ(ns.routes(), before);
    EXPECT_EQ(helper.rank({}), ranked);
}

TEST(HelperRankManager, ALinkNetworkManagerDoesNotRunHereIsRankedByItsRoutes) {
    struct Row {
        const char* what;
        bool managed = true;
        bool external = false;
        bool otherIndex = false;
        bool sameNamespace = true;
    };
    for (const Row& row : {Row{"not managed", false}, Row{"set up by someone else", true, true},
                           Row{"another link's index", true, false, true},
                           Row{"in another namespace", true, false, false, false}}) {
        RankNamespace ns;
        SKIP_WITHOUT_NAMESPACES(ns);
        PrivateBus bus;
        SKIP_WITHOUT_BUS(bus);
        const std::string before = ns.routes();
        const std::uint32_t index = ifindexOf(ns, "a0") + (row.otherIndex ? 1000 : 0);
        FakeNetworkManager manager(bus.address,
                                   {.name = "a0", .ifindex = index, .managed = row.managed, .external = row.external});
        ASSERT_TRUE(manager.ready());
        std::optional<RankNamespace::Inside> inside;
        if (row.sameNamespace) inside.emplace(ns.name);
        RankHelper helper(ns);
        helper.extra = {"--system-bus", bus.address};
        helper.start();
        EXPECT_EQ(helper.rank({"a0"}), ranked) << row.what;
        EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100") << row.what;
        EXPECT_EQ(ns.defaultMetric("-6", "a0"), "1000100") << row.what;
        EXPECT_TRUE(manager.reapplied().empty()) << row.what;
        EXPECT_EQ(helper.rank({}), ranked) << row.what;
        EXPECT_EQ(ns.routes(), before) << row.what;
        helper.child.stop();
    }
}

TEST(HelperRankManager, ARefusalIsTriedOnceMoreAndNeverFallsBackToTheRoutes) {
    struct Row {
        const char* what;
        int refusals;
        std::uint32_t state;
        Outcome outcome;
        std::size_t asked;
    };
    const Outcome refused{{false, "the system refused to rank a0"}};
    for (const Row& row : {Row{"stale once", 1, 100, ranked, 2}, Row{"refused twice", 2, 100, refused, 2},
                           Row{"not activated", 0, 30, refused, 0}}) {
        RankNamespace ns;
        SKIP_WITHOUT_NAMESPACES(ns);
        PrivateBus bus;
        SKIP_WITHOUT_BUS(bus);
        const std::string before = ns.routes();
        FakeNetworkManager manager(bus.address, {.name = "a0", .ifindex = ifindexOf(ns, "a0"), .state = row.state});
        ASSERT_TRUE(manager.ready());
        manager.refuse(row.refusals);
        RankNamespace::Inside inside(ns.name);
        RankHelper helper(ns);
        helper.extra = {"--system-bus", bus.address};
        helper.start();
        EXPECT_EQ(helper.rank({"a0"}), row.outcome) << row.what;
        const std::vector<fakeNetworkManager::Reapplied> got = manager.reapplied();
        ASSERT_EQ(got.size(), row.asked) << row.what;
        // The second try carries the version read again.
        if (row.asked == 2) {
            EXPECT_EQ(got[1].version, 6u) << row.what;
        }
        EXPECT_EQ(ns.routes(), before) << row.what;
        helper.child.stop();
    }
}

TEST(HelperRankManager, ANetworkManagerThatDoesNotAnswerIsGivenUpOnInTimeAndItsLinkLeftAlone) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const std::string before = ns.routes();
    FakeNetworkManager manager(bus.address, {.name = "a0", .ifindex = ifindexOf(ns, "a0"),
                                             .delay = std::chrono::milliseconds(4000)});
    ASSERT_TRUE(manager.ready());
    RankNamespace::Inside inside(ns.name);
    RankHelper helper(ns);
    helper.extra = {"--system-bus", bus.address};
    helper.start();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(helper.rank({"a0"}), (Outcome{{false, "the system refused to rank a0"}}));
    // Within the app's 3 s wait for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(ns.routes(), before);
    helper.child.stop();
}

}  // namespace
}  // namespace helperRankManagerTest
