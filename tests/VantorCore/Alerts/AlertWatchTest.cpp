/*
 * Runs AlertWatch on hand-made snapshots and checks when a rule fires, with what text and in which
 * order. AlertWatch::condition judges a single snapshot and gives a detail text or nothing; update
 * adds time to that, so a condition must last for the rule's hold and is then reported once until
 * it ends. The watch keeps this state between calls, so the order and times of the updates are
 * part of each case. Drive alerts go through the remembered disks instead and follow the other
 * rules in the result.
 */
#include "VantorCore/Alerts/AlertWatch.hpp"
#include "VantorCore/Readings/Latency.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <gtest/gtest.h>

namespace alertWatchTest {
namespace {

constexpr double t0 = 1'800'000'000.0;
Date at(double seconds) { return Clock::fromSecondsSince1970(t0 + seconds); }

VantorSnapshot withUsage(double usage) {
    VantorSnapshot s;
    s.metrics.cpu.usage = usage;
    return s;
}

// Keeps order and duplicates, since both matter: two drives give the drive rule twice.
std::vector<AlertRule> rules(const std::vector<AlertWatch::Fired>& fired) {
    std::vector<AlertRule> out;
    for (const auto& f : fired) out.push_back(f.rule);
    return out;
}

const std::set<AlertRule> everything(AlertRules::allCases.begin(), AlertRules::allCases.end());

}  // namespace

// The hold of 120 s counts from the first busy update after the quiet one: 33 + 120 = 153. Later
// busy ticks up to 300 belong to the same episode and stay silent.
TEST(AlertWatch, ARuleFiresOnceAnEpisodeAfterItsHold) {
    AlertWatch watch;
    const std::set<AlertRule> busy{AlertRule::cpuBusy};
    int fires = 0;
    // Busy every 3 s; a quiet tick at 30 s starts the count again from 33 s.
    for (double t = 0; t <= 300; t += 3) {
        auto fired = watch.update(withUsage(t == 30 ? 0.85 : 0.95), busy, at(t));
        if (!fired.empty()) {
            ++fires;
            EXPECT_EQ(t, 153) << "fired at " << t;
            EXPECT_EQ(fired[0].detail, "95 %");
        }
    }
    EXPECT_EQ(fires, 1);

    // Disabled for one update: a new episode, which fires after its hold again.
    watch.update(withUsage(0.95), {}, at(303));
    EXPECT_TRUE(watch.update(withUsage(0.95), busy, at(306)).empty());
    EXPECT_EQ(rules(watch.update(withUsage(0.95), busy, at(426))), (std::vector<AlertRule>{AlertRule::cpuBusy}));
}

TEST(AlertWatch, Conditions) {
    // 0.895 is just under the limit of 0.9. The limit is checked on the raw figure, not on the
    // rounded percentage in the text.
    EXPECT_EQ(AlertWatch::condition(AlertRule::cpuBusy, withUsage(0.895)), std::nullopt);
    EXPECT_EQ(AlertWatch::condition(AlertRule::cpuBusy, withUsage(0.9)), "90 %");

    VantorSnapshot s;
    s.metrics.memory.pressure = "critical";
    EXPECT_EQ(AlertWatch::condition(AlertRule::memoryPressure, s), "critical");
    // Missing sensors, and sensors without a temperature, give no alert. An absent reading is not
    // taken as zero or as hot.
    EXPECT_EQ(AlertWatch::condition(AlertRule::hot, s), std::nullopt);
    s.sensors = SensorReport{};
    EXPECT_EQ(AlertWatch::condition(AlertRule::hot, s), std::nullopt);
    s.sensors->cpuCelsius = 95.0;
    EXPECT_EQ(AlertWatch::condition(AlertRule::hot, s), "95 °C");
    s.sensors->cpuMaxCelsius = 96.5;
    // 96.5 is shown rounded up, as 97.
    EXPECT_EQ(AlertWatch::condition(AlertRule::hot, s), "97 °C");
    s.sensors->cpuMaxCelsius = 94.9;  // the maximum wins over the mean
    EXPECT_EQ(AlertWatch::condition(AlertRule::hot, s), std::nullopt);

    EXPECT_EQ(AlertWatch::condition(AlertRule::batteryLow, s), std::nullopt);
    s.sensors->battery = SensorReport::Battery{};
    s.sensors->battery->percent = 20;
    EXPECT_EQ(AlertWatch::condition(AlertRule::batteryLow, s), "20 %");
    s.sensors->battery->onAC = true;
    // Running on mains power or charging each silence the alert by itself, so the two flags are
    // tested apart. The limit of 20 % is included, 21 % is over it.
    EXPECT_EQ(AlertWatch::condition(AlertRule::batteryLow, s), std::nullopt);
    s.sensors->battery->onAC = false;
    s.sensors->battery->charging = true;
    EXPECT_EQ(AlertWatch::condition(AlertRule::batteryLow, s), std::nullopt);
    s.sensors->battery->charging = false;
    s.sensors->battery->percent = 21;
    EXPECT_EQ(AlertWatch::condition(AlertRule::batteryLow, s), std::nullopt);

    s.extras = MonitorExtras{};
    // The earbuds have 40 and 15, and the lower one is reported. The last field, 3 for the second
    // device, is the case's charge and is left out, so a device with nothing else gives no alert.
    DeviceBattery buds{"Buds", "headphones", std::nullopt, 40, 15, std::nullopt};
    DeviceBattery caseOnly{"Case", "other", std::nullopt, std::nullopt, std::nullopt, 3};
    DeviceBattery mouse{"Mouse", "mouse", 9, std::nullopt, std::nullopt, std::nullopt};
    s.extras->devices = std::vector<DeviceBattery>{buds, caseOnly, mouse};
    // Devices are listed in their given order, not lowest first.
    EXPECT_EQ(AlertWatch::condition(AlertRule::deviceBattery, s), "Buds: 15 %, Mouse: 9 %");
    s.extras->devices = std::vector<DeviceBattery>{caseOnly};
    EXPECT_EQ(AlertWatch::condition(AlertRule::deviceBattery, s), std::nullopt);

    s.extras->latency = Latency{};
    s.extras->latency->failures = 2;
    EXPECT_EQ(AlertWatch::condition(AlertRule::offline, s), std::nullopt);
    // The third failure is the first that counts as offline.
    s.extras->latency->failures = 3;
    std::string hosts;
    for (const auto& h : Latency::hosts()) hosts += (hosts.empty() ? "" : ", ") + h;
    EXPECT_EQ(AlertWatch::condition(AlertRule::offline, s), hosts);
    EXPECT_EQ(hosts.rfind("1.1.1.1", 0), 0u);
}

TEST(AlertWatch, DriveAlertsComeLastAndOnlyWhileTheRuleIsOn) {
    VantorSnapshot s;
    s.metrics.memory.pressure = "critical";
    s.extras = MonitorExtras{};
    DriveHealth worn;
    worn.name = "Inner";
    worn.serial = "A";
    worn.availableSpare = 100;
    worn.spareThreshold = 10;
    worn.percentUsed = 85;
    DriveHealth hot = worn;
    hot.name = "Outer";
    // The serial must differ because a drive is remembered by it; the copy would otherwise stand
    // for the same drive.
    hot.serial = "B";
    hot.percentUsed = 10;
    hot.criticalWarning = 2;
    hot.mediaErrors = 1;
    s.extras->drives = std::vector<DriveHealth>{worn, hot};

    AlertWatch watch;
    std::set<AlertRule> noDrive = everything;
    noDrive.erase(AlertRule::drive);
    watch.update(s, noDrive, at(0));
    EXPECT_TRUE(watch.disks.disks.empty());  // not judged, not remembered

    // Memory pressure has lasted since 0, so its 30 s hold ends exactly now. The drives need no
    // hold and are reported on first sight: wear of 85 gives watch, the media error gives fail.
    auto fired = watch.update(s, everything, at(30));
    ASSERT_EQ(rules(fired), (std::vector<AlertRule>{AlertRule::memoryPressure, AlertRule::drive, AlertRule::drive}));
    EXPECT_EQ(fired[1], (AlertWatch::Fired{AlertRule::drive, "Inner", DiskLevel::watch}));
    EXPECT_EQ(fired[2], (AlertWatch::Fired{AlertRule::drive, "Outer", DiskLevel::fail}));
    // Nothing has changed since, so neither the pressure episode nor the drives are told again.
    EXPECT_TRUE(watch.update(s, everything, at(33)).empty());
}

TEST(AlertWatch, DefaultsAndHolds) {
    EXPECT_EQ(AlertRules::offByDefault, (std::set<AlertRule>{AlertRule::cpuBusy, AlertRule::offline}));
    EXPECT_EQ(AlertRules::hold(AlertRule::cpuBusy), 120);
    EXPECT_EQ(AlertRules::hold(AlertRule::memoryPressure), 30);
    EXPECT_EQ(AlertRules::hold(AlertRule::hot), 60);
    EXPECT_EQ(AlertRules::hold(AlertRule::drive), 0);
    // Names must survive the round trip through text for each rule, so a new rule needs both
    // directions.
    for (AlertRule rule : AlertRules::allCases) EXPECT_EQ(alertRuleFrom(rawValue(rule)), rule);
}

}  // namespace alertWatchTest
