/*
 * These cases check how raw readings turn into the figures sent for the monitor: process lists,
 * drive verdicts, power and metrics. Each one fills in a plain snapshot or report, calls a single
 * builder function and compares the result, without touching files. Much of the attention goes to
 * values that are absent, since the builders must decide between zero, an empty list and leaving
 * the field out.
 */
#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "TermCore/Status/RemoteMonitorBuilder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remoteMonitorBuilderTest {
namespace {

using namespace RemoteBuilders;

// Read and write rates are separate optionals, so a process can have one figure and lack the
// other.
ProcessSample proc(std::int32_t pid, double cpu, std::uint64_t memory, std::optional<double> read,
                     std::optional<double> write, ProcessCategory category = ProcessCategory::userApp) {
    ProcessSample p;
    p.pid = pid;
    p.name = "p" + std::to_string(pid);
    p.cpuPercent = cpu;
    p.memoryBytes = memory;
    p.diskReadPerSec = read;
    p.diskWritePerSec = write;
    p.category = category;
    return p;
}

std::vector<std::int32_t> pids(const std::vector<RemoteProcess>& list) {
    std::vector<std::int32_t> out;
    for (const RemoteProcess& p : list) out.push_back(p.pid);
    return out;
}

// The same three processes feed all three lists. By memory, 2 and 3 tie at 300 and keep their
// order ahead of 1. In the disk list only 1 remains: 2 has no figures at all, and 3 has figures
// that add up to zero.
TEST(RemoteMonitorBuilder, ProcessListsAreStableAndDiskListNeedsTraffic) {
    VantorSnapshot s;
    s.processes = {proc(1, 5, 100, std::nullopt, 10.0), proc(2, 9, 300, std::nullopt, std::nullopt, ProcessCategory::aiTask),
                   proc(3, 5, 300, 0.0, 0.0, ProcessCategory::aiInfra)};
    RemoteMonitor m = monitor(s);
    EXPECT_EQ(pids(m.cpuProcesses), (std::vector<std::int32_t>{2, 1, 3}));     // ties keep the snapshot's order
    EXPECT_EQ(pids(m.memoryProcesses), (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_EQ(pids(m.diskProcesses), (std::vector<std::int32_t>{1}));            // an absent read counts as 0
    EXPECT_TRUE(m.cpuProcesses[0].ai);   // a task an agent started
    EXPECT_FALSE(m.cpuProcesses[2].ai);  // its helpers are not marked
    EXPECT_EQ(m.loadAverage, (std::vector<double>{0, 0, 0}));  // no 15-minute figure: 0

    // Fifteen processes are now present and thirteen of them have disk traffic, so each list has
    // more candidates than it may hold and the sizes below are its limits.
    for (int i = 0; i < 12; ++i) s.processes.push_back(proc(10 + i, i, static_cast<std::uint64_t>(i), 1.0, 1.0));
    m = monitor(s);
    EXPECT_EQ(m.cpuProcesses.size(), 6u);
    EXPECT_EQ(m.memoryProcesses.size(), 8u);
    EXPECT_EQ(m.diskProcesses.size(), 5u);
    EXPECT_EQ(m.temperatures.size(), 0u);
    EXPECT_TRUE(m.drives.empty());
    EXPECT_FALSE(m.hdds);
    EXPECT_FALSE(m.noSMART);
}

TEST(RemoteMonitorBuilder, DrivesAndDisksAreJudged) {
    struct Case {
        int spare, threshold;
        bool failing;
    };
    // The threshold itself still passes: a spare of 10 against 10 is fine, and 9 is failing.
    for (const Case c : {Case{9, 10, true}, Case{10, 10, false}}) {
        DriveHealth d;
        d.name = "SSD";
        d.availableSpare = c.spare;
        d.spareThreshold = c.threshold;
        EXPECT_EQ(drive(d).failing, c.failing) << c.spare << "/" << c.threshold;
    }
    DriveHealth unjudged;  // nothing a verdict could go by
    EXPECT_TRUE(drive(unjudged).verdict);

    struct HddCase {
        std::optional<std::uint64_t> before, now;
        std::optional<std::uint64_t> sent;
    };
    // The earlier count is sent only if it has grown since, so 5 then 8 sends 5. An equal count,
    // an unknown earlier one and a drop from 9 to 8 all send nothing.
    for (const HddCase c : {HddCase{5, 5, std::nullopt}, HddCase{5, 8, 5}, HddCase{std::nullopt, 8, std::nullopt},
                            HddCase{9, 8, std::nullopt}}) {
        HDDHealth h;
        h.id = "hdd";
        h.name = "Backup";
        h.reallocated = c.now;
        h.reallocatedBefore = c.before;
        h.crcErrors = c.now;
        h.crcErrorsBefore = c.before;
        const RemoteHDD r = hdd(h);
        EXPECT_EQ(r.reallocatedBefore, c.sent);
        EXPECT_EQ(r.crcErrorsBefore, c.sent);
    }
    // A disk without any readings still gets a verdict, with no reason attached to it.
    HDDHealth silent;
    silent.id = "x";
    const RemoteHDD r = hdd(silent);
    EXPECT_EQ(r.verdict, "unknown");
    EXPECT_FALSE(r.reason);
}

// Minutes left are passed on for a battery only while it is discharging, so the 200 set here stays
// hidden until onAC is cleared.
TEST(RemoteMonitorBuilder, PowerPrefersTheUps) {
    SensorReport battery;
    battery.battery = SensorReport::Battery{};
    battery.battery->percent = 80;
    battery.battery->onAC = true;
    battery.battery->minutesLeft = 200;
    std::optional<RemotePower> p = power(battery);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, "battery");
    EXPECT_FALSE(p->onBattery);
    EXPECT_FALSE(p->minutesLeft);  // on AC
    battery.battery->onAC = false;
    EXPECT_EQ(power(battery)->minutesLeft, 200);

    // The copy still holds the discharging battery, so both sources are usable and the kind shows
    // which one wins.
    SensorReport both = battery;
    both.ups = PowerReading{};
    both.ups->name = "Back-UPS";
    both.ups->percent = 55;
    p = power(both);
    EXPECT_EQ(p->kind, "ups");
    EXPECT_EQ(p->name, "Back-UPS");
    EXPECT_FALSE(p->macShutdownPercent);
    EXPECT_FALSE(p->macShutdownMinutesLeft);
    EXPECT_FALSE(p->macShutdownAfterMinutes);
    // The shutdown limits are percent, minutes left and minutes elapsed, in that order; until this
    // is set, all three stay absent.
    both.ups->shutdown = UPSShutdown{10, 5, std::nullopt};
    p = power(both);
    EXPECT_EQ(p->macShutdownPercent, 10);
    EXPECT_EQ(p->macShutdownMinutesLeft, 5);

    // No report at all and a report with neither source give the same answer.
    EXPECT_FALSE(power(std::nullopt));
    EXPECT_FALSE(power(SensorReport{}));
}

// The list has to be written out even when it is empty, so the encoded text is searched for it. If
// encoding failed, the text would be empty and the search would fail the test.
TEST(RemoteMonitorBuilder, MetricsWithoutLatencyCarryAnEmptyList) {
    MetricHistory::Point point;
    point.date = Clock::fromSecondsSince1970(1'800'000'000.0);
    point.cpu = 0.5;
    point.cpuCelsius = 61.0;
    const RemoteMetrics m = metrics({point}, std::nullopt, std::nullopt);
    ASSERT_EQ(m.points.size(), 1u);
    EXPECT_EQ(m.points[0].celsius, 61.0);
    EXPECT_FALSE(m.trace);
    const std::string text = Term::wireEncoder.encode(m).value_or("");
    EXPECT_NE(text.find("\"latency\":[]"), std::string::npos) << text;

    Latency latency;
    latency.samples = {12.0, 14.0};
    // A trace without content still counts as present.
    LoadTrace trace;
    const RemoteMetrics withBoth = metrics({}, latency, trace);
    EXPECT_EQ(withBoth.latency, (std::vector<double>{12.0, 14.0}));
    EXPECT_TRUE(withBoth.trace);
}

}  // namespace
}  // namespace remoteMonitorBuilderTest
