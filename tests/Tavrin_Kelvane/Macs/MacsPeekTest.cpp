// The companion apps' look at the paired Macs: when a look starts and when it does not, the
// links it holds up for its ten seconds, and the summary it writes of reachable and
// unreachable Macs.

#include "TestFolder.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Macs/MacsPeek.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <gtest/gtest.h>

namespace macsPeekTest {
namespace {

UserDefaults defaults() { return *UserDefaults::open(QueueGuardSettings::suite); }

std::string linkOf(const std::string& id, const std::string& name, char keyByte) {
    return Remote::PairingInfo{id, name, std::string(32, keyByte), "CODE2345"}.link();
}

class MacsPeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoteIdentity::setFolderOverride(top / "remote");
        defaults().remove(MyMacs::key);
        surroundings.now = [this] { return now; };
        surroundings.onBattery = [this] { return battery; };
        surroundings.later = [this](double seconds, std::function<void()> work) {
            delays.push_back(seconds);
            pending.push_back(std::move(work));
        };
        surroundings.file = top / "macs-state.json";
    }
    void TearDown() override {
        // A look left open ends (its list gone), so the next test starts with none running.
        finish();
        defaults().remove(MyMacs::key);
        RemoteIdentity::setFolderOverride(std::nullopt);
    }
    void finish() {
        std::vector<std::function<void()>> due;
        due.swap(pending);
        for (auto& work : due) work();
    }
    TestFolder top;
    Date now = Clock::fromSecondsSince1970(2'000'000'000);
    bool battery = false;
    std::vector<double> delays;
    std::vector<std::function<void()>> pending;
    MacsPeek::Surroundings surroundings;
};

TEST_F(MacsPeekTest, ALookHoldsTheLinksUpForTenSecondsAndWritesEveryMac) {
    MyMacs macs;
    MacsPeek::peekIfDue(macs, surroundings);
    EXPECT_TRUE(pending.empty()) << "no Mac is paired: no look";

    ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(macs.add(linkOf("id-a", "Studio", 'a'))));
    ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(macs.add(linkOf("id-b", "Air", 'b'))));
    battery = true;
    MacsPeek::peekIfDue(macs, surroundings);
    EXPECT_TRUE(pending.empty()) << "on battery: no look";

    battery = false;
    MacsPeek::peekIfDue(macs, surroundings);
    ASSERT_EQ(delays, std::vector<double>{10.0});
    EXPECT_EQ(macs.watching(), 1);
    MacsPeek::peekIfDue(macs, surroundings);
    EXPECT_EQ(delays.size(), 1u) << "one look at a time";

    now += std::chrono::seconds(10);
    finish();
    EXPECT_EQ(macs.watching(), 0);
    const std::optional<MacsBeacon::State> written = MacsBeacon::load(now, surroundings.file);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->at, now);
    ASSERT_EQ(written->macs.size(), 2u);
    EXPECT_EQ(written->macs[0].id, "id-a");
    EXPECT_EQ(written->macs[0].name, "Studio");
    EXPECT_FALSE(written->macs[0].reachable) << "no link came up: not reachable";
    EXPECT_FALSE(written->macs[0].level);
    EXPECT_EQ(written->macs[1].name, "Air");

    // Less than a minute after the last look started: none; a minute after: one.
    now += std::chrono::seconds(49);
    MacsPeek::peekIfDue(macs, surroundings);
    EXPECT_EQ(delays.size(), 1u);
    now += std::chrono::seconds(1);
    MacsPeek::peekIfDue(macs, surroundings);
    EXPECT_EQ(delays.size(), 2u);
    finish();
}

TEST_F(MacsPeekTest, ALookThatEndsWhileTheSectionWatchesLeavesTheLinksUp) {
    now += std::chrono::hours(1);  // past any earlier test's look
    MyMacs macs;
    ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(macs.add(linkOf("id-a", "Studio", 'a'))));
    macs.startWatching();
    MacsPeek::peekIfDue(macs, surroundings);
    EXPECT_EQ(macs.watching(), 2);
    finish();
    EXPECT_EQ(macs.watching(), 1);
    macs.stopWatching();
}

}  // namespace
}  // namespace macsPeekTest
