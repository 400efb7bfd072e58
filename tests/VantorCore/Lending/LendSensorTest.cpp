/*
 * Runs LendSensor against a made-up machine, so that each reading has a known right answer.
 * Machine writes small files in the layout of proc and sys and supplies fake loginctl and busctl
 * programs; the sensor gets their places through Sources. Tests change those files between calls,
 * and the sensor must pick up the change at its next reading. Time is passed to read() explicitly,
 * counted from the fixed t0, so ages come out exact. A sensor remembers when it first saw the
 * screen locked, which is why some tests keep one sensor and others make a new one for each check.
 */
#include "VantorCore/Lending/LendSensor.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Actions/FakeProgram.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

namespace lendSensorTest {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A machine made of a fixture proc and sys tree and stand-in loginctl and busctl that
// answer with session.txt and inhibitors.json of the folder, and fail while those are
// missing.
struct Machine {
    // The paths in sources point into this folder, so the Machine has to outlive the readings
    // taken from it.
    TestFolder folder;
    LendSensor::Sources sources;

    Machine() {
        fs::create_directories(folder / "proc");
        fs::create_directories(folder / "sys");
        const std::string dir = folder.path().string();
        // The script first stores its arguments one per line in loginctl-args, even when it then
        // fails. Without session.txt it exits with 1, which stands for a login manager that knows
        // no session.
        sources.loginctl = fakeProgram(folder.path(), "loginctl",
                                       "printf '%s\\n' \"$@\" > '" + dir + "/loginctl-args'\n"
                                       "[ -f '" + dir + "/session.txt' ] || exit 1\ncat '" + dir + "/session.txt'");
        // Prints inhibitors.json as the answer to any arguments, or exits with 1 while that file
        // is missing.
        sources.busctl = fakeProgram(folder.path(), "busctl",
                                     "[ -f '" + dir + "/inhibitors.json' ] || exit 1\ncat '" + dir + "/inhibitors.json'");
        sources.procRoot = folder / "proc";
        sources.sysRoot = folder / "sys";
    }

    // Replaces the whole answer of loginctl. The script reads the file on each run, so a sensor
    // that already exists sees the new text.
    void session(const std::string& text) { Files::writeAtomically(folder / "session.txt", text); }
    // Sets the lock alone: the session is not idle and carries no idle time.
    void locked(bool on) { session(std::string("IdleHint=no\nIdleSinceHint=0\nLockedHint=") + (on ? "yes" : "no") + "\n"); }
    void inhibitors(const std::string& json) { Files::writeAtomically(folder / "inhibitors.json", json); }
    // Writes one file per attribute and leaves the others of that supply as they were, so a second
    // call can change a single value.
    void supply(const std::string& name, const std::map<std::string, std::string>& attributes) {
        fs::path dir = folder / "sys" / "class/power_supply" / name;
        fs::create_directories(dir);
        for (const auto& [k, v] : attributes) Files::writeAtomically(dir / k, v + "\n");
    }
    // Writes the state line with its label and padding, so the sensor has to pick the word out of
    // it.
    void lid(const std::string& state) {
        fs::path dir = folder / "proc" / "acpi/button/lid/LID0";
        fs::create_directories(dir);
        Files::writeAtomically(dir / "state", "state:      " + state + "\n");
    }
    // One thermal zone at `celsius` with a passive trip at 90 °C and a critical one at 105 °C.
    void zone(double celsius) {
        fs::path dir = folder / "sys" / "class/thermal/thermal_zone0";
        fs::create_directories(dir);
        Files::writeAtomically(dir / "type", "x86_pkg_temp\n");
        // The kernel gives temperatures in thousandths of a degree: 95 becomes 95000, to be
        // compared with trip points of 90000 and 105000.
        Files::writeAtomically(dir / "temp", std::to_string(static_cast<long>(celsius * 1000)) + "\n");
        Files::writeAtomically(dir / "trip_point_0_type", "passive\n");
        Files::writeAtomically(dir / "trip_point_0_temp", "90000\n");
        Files::writeAtomically(dir / "trip_point_1_type", "critical\n");
        Files::writeAtomically(dir / "trip_point_1_temp", "105000\n");
    }
};

// Microseconds since 1970 of `date`, as the login manager gives its hints.
std::string micros(Date date) {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch()).count());
}

// A fixed "now" for the whole file. Idle hints are written relative to it, and read() receives it
// or a time shortly after it.
const Date t0 = Clock::fromSecondsSince1970(1'800'000'000);

// The age of a lock is measured from the sensor's own readings, not from when the screen was
// really locked, so the first locked reading gives 0 s and one 30 s later gives 30.
TEST(LendSensorTest, ALockedPeriodCountsFromTheFirstReadingThatSawIt) {
    Machine m;
    m.locked(true);
    // One sensor serves the whole test because the start of the locked period lives in it.
    LendSensor sensor(m.sources);
    LendSensor::Readings first = sensor.read(t0);
    EXPECT_TRUE(first.screenLocked);
    EXPECT_EQ(first.secondsSinceLock, 0.0);
    EXPECT_EQ(sensor.read(t0 + 30s).secondsSinceLock, 30.0);

    m.locked(false);
    // An unlocked reading ends the period. The lock seen at 100 s therefore counts from 0 again,
    // not from t0.
    LendSensor::Readings unlocked = sensor.read(t0 + 40s);
    EXPECT_FALSE(unlocked.screenLocked);
    EXPECT_EQ(unlocked.secondsSinceLock, std::nullopt);

    // Single readings of the lock do not start the next period; the next read() does.
    m.locked(true);
    EXPECT_TRUE(sensor.screenLocked());
    EXPECT_EQ(sensor.read(t0 + 100s).secondsSinceLock, 0.0);
    EXPECT_EQ(sensor.read(t0 + 110s).secondsSinceLock, 10.0);

    // Another sensor keeps its own memory.
    EXPECT_EQ(LendSensor(m.sources).read(t0 + 110s).secondsSinceLock, 0.0);
}

// Idle time is now minus IdleSinceHint, and only when IdleHint is yes. A flag or a time that
// cannot be used gives 0, so the owner counts as present; a hint 60 s ahead also gives 0, not -60.
TEST(LendSensorTest, IdleTimeRunsFromTheSessionsIdleHint) {
    struct Case {
        const char* what;
        std::string session;
        double idle;
    } cases[] = {
        {"idle for 90 s", "IdleHint=yes\nIdleSinceHint=" + micros(t0 - 90s) + "\nLockedHint=no\n", 90},
        {"not idle", "IdleHint=no\nIdleSinceHint=" + micros(t0 - 90s) + "\nLockedHint=no\n", 0},
        {"idle without a time", "IdleHint=yes\nIdleSinceHint=0\n", 0},
        {"idle without the hint", "IdleHint=yes\n", 0},
        {"idle since a time ahead", "IdleHint=yes\nIdleSinceHint=" + micros(t0 + 60s) + "\n", 0},
        {"a hint that is not a number", "IdleHint=yes\nIdleSinceHint=Wed 2026-12-16 10:00:00 UTC\n", 0},
        {"a flag that does not read", "IdleHint=maybe\nIdleSinceHint=" + micros(t0 - 90s) + "\n", 0},
    };
    for (const Case& c : cases) {
        Machine m;
        m.session(c.session);
        // idleSeconds() takes no time, so its clock is pinned to t0 to make it agree with
        // read(t0).
        m.sources.clock = [] { return t0; };
        LendSensor sensor(m.sources);
        EXPECT_DOUBLE_EQ(sensor.read(t0).idleSeconds, c.idle) << c.what;
        EXPECT_DOUBLE_EQ(sensor.idleSeconds(), c.idle) << c.what;
    }
}

// A laptop on battery with its lid closed, locked and idle for 90 s, a film keeping the
// display awake and the processor at its passive trip.
void busyLaptop(Machine& m) {
    // The hint lies 90 s before t0, so a reading at t0 gives an idle time of 90.
    m.session("IdleHint=yes\nIdleSinceHint=" + micros(t0 - 90s) + "\nLockedHint=yes\n");
    m.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "60"}});
    m.supply("AC", {{"type", "Mains"}, {"online", "0"}});
    m.lid("closed");
    // Each entry lists what is held off, who holds it, why, the mode, the user id and the process
    // id. This one blocks idle for process 4242.
    m.inhibitors(R"j({"type":"a(ssssuu)","data":[[["idle","Videos","Playing a film","block",1000,4242]]]})j");
    // 95 °C is above the passive trip at 90 and below the critical one at 105, which reads as
    // "serious".
    m.zone(95);
}

// Breaks one source at a time on an otherwise readable machine. Comparing whole Readings shows
// both that the broken source falls back and that the others keep their values.
TEST(LendSensorTest, EachSourceThatCannotBeReadGivesItsOwnFallback) {
    // What busyLaptop() yields at t0. Each of its values differs from the fallback, so a source
    // that was not read shows up. The lock age is 0.0 because each check uses a new sensor.
    const LendSensor::Readings all{90, true, 0.0, false, false, true, "serious"};
    // breakIt damages the machine, and fallback makes the matching edit to the expected readings.
    // The row with nothing broken proves the starting point.
    struct Case {
        const char* source;
        std::function<void(Machine&)> breakIt;
        std::function<void(LendSensor::Readings&)> fallback;
    } cases[] = {
        {"nothing broken", [](Machine&) {}, [](LendSensor::Readings&) {}},
        {"no loginctl", [](Machine& m) { m.sources.loginctl.clear(); },
         [](LendSensor::Readings& r) { r.idleSeconds = 0; r.screenLocked = false; r.secondsSinceLock.reset(); }},
        {"no session", [](Machine& m) { fs::remove(m.folder / "session.txt"); },
         [](LendSensor::Readings& r) { r.idleSeconds = 0; r.screenLocked = false; r.secondsSinceLock.reset(); }},
        {"no internal battery", [](Machine& m) { fs::remove_all(m.folder / "sys/class/power_supply"); },
         [](LendSensor::Readings& r) { r.onAC = true; }},
        {"no lid", [](Machine& m) { fs::remove_all(m.folder / "proc/acpi"); },
         [](LendSensor::Readings& r) { r.lidOpen = true; }},
        {"no busctl", [](Machine& m) { m.sources.busctl.clear(); },
         [](LendSensor::Readings& r) { r.displayAssertion = false; }},
        {"no system bus", [](Machine& m) { fs::remove(m.folder / "inhibitors.json"); },
         [](LendSensor::Readings& r) { r.displayAssertion = false; }},
        {"no thermal zone", [](Machine& m) { fs::remove_all(m.folder / "sys/class/thermal"); },
         [](LendSensor::Readings& r) { r.thermal = "nominal"; }},
    };
    for (const Case& c : cases) {
        Machine m;
        busyLaptop(m);
        // Must follow busyLaptop(), which writes the files that some rows delete, and come before
        // the sensor is built from sources.
        c.breakIt(m);
        LendSensor::Readings expected = all;
        c.fallback(expected);
        EXPECT_EQ(LendSensor(m.sources).read(t0), expected) << c.source;
    }

    // Everything missing at once, and programs that answer with something else.
    const LendSensor::Readings fallback{0, false, std::nullopt, true, true, false, "nominal"};
    Machine missing;
    missing.sources.loginctl.clear();
    missing.sources.busctl.clear();
    // These paths were never created, unlike the empty proc and sys folders that a plain Machine
    // has.
    missing.sources.procRoot = missing.folder / "no-proc";
    missing.sources.sysRoot = missing.folder / "no-sys";
    EXPECT_EQ(LendSensor(missing.sources).read(t0), fallback);
    Machine garbage;
    // Here the programs exit normally, but their text has no hints or is not JSON. That must end
    // in the same fallbacks as a program that fails.
    garbage.session("Failed to get session path: No session\n");
    garbage.inhibitors("a(ssssuu) 1 \"idle\" \"x\" \"y\" \"block\" 1000 42");
    garbage.lid("unknown");
    EXPECT_EQ(LendSensor(garbage.sources).read(t0), fallback);
}

TEST(LendSensorTest, MainsPowerComesFromTheBatteryReading) {
    Machine desktop;  // no internal battery: on mains power
    EXPECT_TRUE(LendSensor(desktop.sources).onAC());

    Machine laptop;
    laptop.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "60"}});
    laptop.supply("AC", {{"type", "Mains"}, {"online", "0"}});
    EXPECT_FALSE(LendSensor(laptop.sources).onAC());
    EXPECT_FALSE(LendSensor(laptop.sources).read(t0).onAC);
    // BAT0 still says Discharging; the mains supply being online is enough for onAC().
    laptop.supply("AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_TRUE(LendSensor(laptop.sources).onAC());

    // A wireless mouse's battery is not the machine's.
    Machine withMouse;
    // The scope Device marks a battery that belongs to a peripheral. Counting it would put a
    // desktop on battery power.
    withMouse.supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}});
    EXPECT_TRUE(LendSensor(withMouse.sources).onAC());
}

TEST(LendSensorTest, TheLidReadsFromTheButtonDriver) {
    Machine m;
    m.lid("closed");
    EXPECT_FALSE(LendSensor(m.sources).lidOpen());
    EXPECT_FALSE(LendSensor(m.sources).read(t0).lidOpen);
    m.lid("open");
    EXPECT_TRUE(LendSensor(m.sources).lidOpen());
}

// Only the last entry holds off idle, and it does so within the colon-separated list sleep:idle,
// so the field has to be searched for the part and not compared whole.
const char* twoInhibitors =
    R"j({"type":"a(ssssuu)","data":[[)j"
    R"j(["sleep","NetworkManager","NetworkManager needs to turn off networks","delay",0,800],)j"
    R"j(["handle-lid-switch","gdm","lid","block",120,900],)j"
    R"j(["sleep:idle","Videos","Playing a film","block",1000,4242]]]})j";

TEST(LendSensorTest, IdleInhibitorsKeepTheDisplayAwakeUnlessTheirProcessIsLeftOut) {
    Machine m;
    m.inhibitors(twoInhibitors);
    LendSensor sensor(m.sources);
    EXPECT_TRUE(sensor.displayAssertion());
    EXPECT_TRUE(sensor.read(t0).displayAssertion);
    // An empty set excludes nobody and must give the same answer as the call without an argument.
    EXPECT_TRUE(sensor.displayAssertion(std::set<std::int32_t>{}));
    // 800 and 900 hold the other locks and 1 holds none, so the idle lock of 4242 still counts.
    EXPECT_TRUE(sensor.displayAssertion({1, 800, 900}));
    EXPECT_FALSE(sensor.displayAssertion({4242}));

    // Locks that hold off sleep or the lid switch only do not keep the display awake.
    m.inhibitors(R"j({"type":"a(ssssuu)","data":[[["sleep","NetworkManager","x","delay",0,800]]]})j");
    EXPECT_FALSE(sensor.displayAssertion());
    EXPECT_FALSE(sensor.displayAssertion(std::set<std::int32_t>{}));
}

// If the listing needed for leaving processes out fails, the sensor asks once more without
// exclusions. It can then report a lock whose holder was excluded.
TEST(LendSensorTest, WhenTheLocksCannotBeListedForExclusionEveryProcessCountsAgain) {
    Machine m;
    m.inhibitors(twoInhibitors);
    // The listing fails once, then answers: the excluded process is counted by the
    // second listing, which leaves nobody out.
    const std::string dir = m.folder.path().string();
    // The first run creates the marker file "failed" and exits with 1; later runs find it and
    // print the locks. So the first listing fails, the second shows 4242 holding idle, and the
    // answer is true.
    m.sources.busctl = fakeProgram(m.folder.path(), "busctl-once",
                                   "if [ ! -f '" + dir + "/failed' ]; then : > '" + dir + "/failed'; exit 1; fi\n"
                                   "cat '" + dir + "/inhibitors.json'");
    EXPECT_TRUE(LendSensor(m.sources).displayAssertion({4242}));

    // With no busctl at all there is no second listing either, and the answer is the usual
    // fallback, false.
    m.sources.busctl.clear();
    EXPECT_FALSE(LendSensor(m.sources).displayAssertion({4242}));
}

// Pressure levels from 3 upwards all read as critical, up to the largest 64-bit number. An unknown
// zone state reads as serious, the cautious side, not as nominal.
TEST(LendSensorTest, ThermalLevelWords) {
    const std::pair<std::uint64_t, const char*> pressures[] = {
        {0, "nominal"}, {1, "fair"}, {2, "serious"}, {3, "critical"}, {4, "critical"},
        {std::numeric_limits<std::uint64_t>::max(), "critical"}};
    for (const auto& [level, word] : pressures) EXPECT_EQ(LendSensor::thermalWord(level), word) << level;

    using ThermalZones::State;
    const std::pair<State, const char*> states[] = {{State::nominal, "nominal"}, {State::fair, "fair"},
                                                    {State::serious, "serious"}, {State::critical, "critical"},
                                                    {State::unknown, "serious"}};
    for (const auto& [state, word] : states) {
        EXPECT_EQ(LendSensor::thermalWord(state), word);
        // Without a pressure reading the level must be the word of the zone state.
        EXPECT_EQ(LendSensor::thermalLevel(std::nullopt, state), word);
    }
    // A pressure reading wins over the state.
    EXPECT_EQ(LendSensor::thermalLevel(0, State::critical), "nominal");
    // The pressure wins in both directions: it lowers a critical state to nominal and raises a
    // nominal one to critical.
    EXPECT_EQ(LendSensor::thermalLevel(3, State::nominal), "critical");
}

TEST(LendSensorTest, TheThermalLevelComesFromTheThermalZones) {
    Machine m;
    // Built before any zone exists, and kept: the zones written later must be found by the same
    // sensor.
    LendSensor sensor(m.sources);
    EXPECT_EQ(sensor.thermalPressure(), std::nullopt);
    // No zone with a temperature: nothing is known to be throttled.
    EXPECT_EQ(sensor.thermal(), "nominal");
    // Against trips at 90 and 105, 85 is fair while still 5 degrees short of the passive trip, 95
    // lies between the two, and 106 is past the critical one.
    const std::pair<double, const char*> cases[] = {{50, "nominal"}, {85, "fair"}, {95, "serious"}, {106, "critical"}};
    for (const auto& [celsius, word] : cases) {
        m.zone(celsius);
        EXPECT_EQ(sensor.thermal(), word) << celsius;
        EXPECT_EQ(sensor.read(t0).thermal, word) << celsius;
    }
}

}  // namespace

}  // namespace lendSensorTest
