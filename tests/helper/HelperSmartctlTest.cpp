// The helper's smartctl request, with the helper started by hand over a fixture /sys and a
// stand-in smartctl on a socket of the test's own.

#include "VantorCore/Fans/FanHelperProtocol.hpp"
#include "VantorCore/Readings/SmartctlAnswer.hpp"
#include "helper/HelperChild.hpp"
#include "helper/HelperOptions.hpp"

#include "SmartctlFake.hpp"
#include "UsbDiskFixture.hpp"

#include <gtest/gtest.h>

#include <future>

namespace helperSmartctlTest {
namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test body itself. It goes before the Rig, so that no helper is started when the test
// is skipped.
#define ROOT_ONLY() \
    if (::geteuid() != 0) GTEST_SKIP() << "the helper's socket must be root's"

using Outcome = std::pair<bool, std::string>;

// The order of members matters: sys and smartctl are built from helper.folder, so helper comes
// first, and link comes last so that it is destroyed before the helper it talks to.
struct Rig {
    HelperChild helper;
    UsbDiskFixture sys{helper.folder / "sys"};
    SmartctlFake smartctl{helper.folder / "fake"};
    std::unique_ptr<FanHelperProtocol> link;

    Rig() {
        smartctl.write();
        sys.addSata("sda");
        sys.addUsb("sdb");
        sys.addPartition("sdb", 1);
        // Has to be set before start(), which launches the program with its arguments. Should the
        // connection fail, link is null; a constructor cannot use gtest's fatal assertions, so the
        // tests check rig.link first.
        helper.extra = {"--smartctl", smartctl.program().string()};
        helper.start(thisProgram(), "0");
        link = connectFanHelper(helper.socket, nullptr);
    }

    std::future<Outcome> ask(const std::string& disk) {
        // The callback may run after ask() has returned, so it shares ownership of the promise. It
        // may answer once only: a second set_value would throw.
        auto promise = std::make_shared<std::promise<Outcome>>();
        link->smartctlReading(disk, [promise](bool ok, std::string message) { promise->set_value({ok, message}); });
        return promise->get_future();
    }
    std::string status() {
        std::promise<std::string> text;
        // Capturing the local promise by reference works because get() below blocks until the
        // callback has delivered the text.
        link->status([&](std::string t) { text.set_value(std::move(t)); });
        return text.get_future().get();
    }
};

TEST(HelperSmartctl, AUsbDiskGetsSmartctlsJsonAndNothingElseRunsIt) {
    ROOT_ONLY();
    Rig rig;
    ASSERT_TRUE(rig.link) << rig.helper.logText();
    const std::string answer = SmartctlFake::json(0, true, std::vector<std::pair<int, std::uint64_t>>{{5, 2}});
    rig.smartctl.answer("sdb", answer);

    Outcome sdb = rig.ask("sdb").get();
    ASSERT_TRUE(sdb.first) << sdb.second;
    EXPECT_EQ(nlohmann::json::parse(sdb.second), nlohmann::json::parse(answer));
    // Comparing the whole list also proves there was one run only. With "-n standby" smartctl
    // leaves a sleeping disk asleep instead of spinning it up.
    EXPECT_EQ(rig.smartctl.calls(), std::vector<std::string>{"--json -i -H -A -n standby /dev/sdb"});
    // The search covers the whole environment text, so a variable whose name merely ends in PATH
    // would fail it too.
    EXPECT_EQ(rig.smartctl.environment().find("PATH="), std::string::npos);
    EXPECT_NE(rig.smartctl.environment().find("LC_ALL=C"), std::string::npos);

    // Each name fails differently: sdb1 exists but is a partition, sda exists but is not on USB,
    // sdc is not in the fixture, "../sda" is a path, and the long one has 40 characters. The call
    // count afterwards shows that none of them reached smartctl.
    for (const std::string& refused : {std::string("sda1"), std::string("sdb1"), std::string("../sda"), std::string("sda"),
                                       "sd" + std::string(38, 'b'), std::string("sdc"), std::string("")})
        EXPECT_EQ(rig.ask(refused).get(), (Outcome{false, "bad request"})) << refused;
    EXPECT_EQ(rig.smartctl.calls().size(), 1u);

    // The application's side reads the same answer as a reading.
    std::optional<SmartctlAnswer> viaHelper = SmartctlAnswers::askHelper(rig.helper.socket, "sdb", 10);
    ASSERT_TRUE(viaHelper);
    EXPECT_EQ(SmartctlAnswers::meaning(*viaHelper).verdict, SmartctlAnswers::Verdict::reading);
    EXPECT_FALSE(SmartctlAnswers::askHelper(rig.helper.socket, "sda", 10));
    EXPECT_FALSE(SmartctlAnswers::askHelper(rig.helper.folder / "run/none.sock", "sdb", 10));
}

TEST(HelperSmartctl, AHangingSmartctlIsKilledAtTwentySecondsWhileStatusKeepsAnswering) {
    ROOT_ONLY();
    Rig rig;
    ASSERT_TRUE(rig.link) << rig.helper.logText();
    // Left alone, the stand-in would sleep far beyond the helper's twenty seconds.
    rig.smartctl.sleepFirst("sdb", 600);
    rig.smartctl.answer("sdb", "{}");
    const auto start = std::chrono::steady_clock::now();
    std::future<Outcome> slow = rig.ask("sdb");
    // The process must be running before the checks below mean anything; until then there is no
    // process id to probe.
    ASSERT_TRUE(within(helperPatience, [&] { return rig.smartctl.pid("sdb") > 0; }));
    // The status is answered while smartctl still hangs: the request waits on a worker of
    // its own, not in the helper's loop.
    EXPECT_TRUE(FanHelperIDs::isCurrent(rig.status()));
    EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Signal 0 delivers nothing and only reports whether the process exists.
    EXPECT_EQ(::kill(rig.smartctl.pid("sdb"), 0), 0);
    while (slow.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready) {
        EXPECT_TRUE(FanHelperIDs::isCurrent(rig.status()));
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20) + std::chrono::duration<double>(helperPatience));
    }
    // The clock started before the request was sent, so the measured time covers the helper's
    // whole limit; 19 leaves a second of slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(19));
    EXPECT_EQ(slow.get(), (Outcome{false, "smartctl did not finish in time"}));
    // A killed process that nobody has waited for would still be found here, so this expects the
    // helper to have reaped it as well.
    EXPECT_NE(::kill(rig.smartctl.pid("sdb"), 0), 0);
}

TEST(HelperSmartctl, TheProgramIsGivenByAbsolutePathOnly) {
    EXPECT_EQ(parseHelperOptions({}).smartctl, "/usr/sbin/smartctl");
    EXPECT_EQ(parseHelperOptions({"--smartctl", "/opt/sm/smartctl"}).smartctl, "/opt/sm/smartctl");
    // A bare name is refused while the options are parsed, before anything could look it up.
    EXPECT_THROW(parseHelperOptions({"--smartctl", "smartctl"}), HelperUsageError);
}

}  // namespace
}  // namespace helperSmartctlTest
