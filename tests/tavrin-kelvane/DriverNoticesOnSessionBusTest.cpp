// Notices of the monitor run by its driver: on a session bus of the test's own (its own
// ctest entry under dbus-run-session) a notification server of the test's records what
// is posted; without a bus, the driver says once that notices only beep.

#include "EventLoop.hpp"
#include "MonitorDriver.hpp"

#include "RecordingNotices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driverNoticesOnSessionBusTest {
namespace {

using monitorDriver::Driver;
using monitorDriver::patience;

using recordingNotices::NotificationServer;
using recordingNotices::Posted;

const Posted memoryNotice{"Tavrin Kelvane", "Не хватает памяти",
                          "Давление памяти высокое уже полминуты: Mac выгружает память на диск.", -1};

}  // namespace

TEST(DriverNoticesOnSessionBus, HalfAMinuteOfCriticalMemoryPostsTheMemoryNoticeOnce) {
    NotificationServer server;
    ASSERT_TRUE(server.registered());
    Driver driver;
    ASSERT_TRUE(driver.started());
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_TRUE(driver.passAt(27));
    ASSERT_EQ(driver.send("notices"), "ok");
    EXPECT_TRUE(server.posted.empty());
    ASSERT_TRUE(driver.passAt(3));
    ASSERT_TRUE(pumpUntil([&] { return !server.posted.empty(); }, patience));
    ASSERT_TRUE(driver.passes(3));
    ASSERT_EQ(driver.send("notices"), "ok");
    EXPECT_EQ(server.posted, std::vector<Posted>{memoryNotice});
    EXPECT_EQ(driver.err().find("notices cannot be shown"), std::string::npos);
}

TEST(DriverNotices, WithoutASessionBusNoticesOnlyBeepAndSaySoOnce) {
    Driver driver(false);
    ASSERT_TRUE(driver.started());
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    ASSERT_EQ(driver.send("tick"), "ok");
    ASSERT_TRUE(driver.passAt(30));
    // A second episode posts again, and says nothing more.
    ASSERT_EQ(driver.send("pressure normal"), "ok");
    ASSERT_TRUE(driver.passes(1));
    ASSERT_EQ(driver.send("pressure critical"), "ok");
    ASSERT_TRUE(driver.passes(11));
    ASSERT_EQ(driver.send("quit"), "ok");
    EXPECT_EQ(driver.finish(), 0);
    const std::string err = driver.err();
    const std::string line = "tavrin-kelvane: notices cannot be shown (no session bus); they only beep\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
}

}  // namespace driverNoticesOnSessionBusTest
