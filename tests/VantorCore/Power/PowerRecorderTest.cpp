/*
 * Checks who may write a power folder and what becomes of it when writers die. A recorder that is
 * wanted tries for the folder's lock at each tick until it gets it; only then does it have a
 * history, clear away leftovers and turn sensor reports into samples. Some tests run the driver
 * program as a child process, since a real SIGKILL and a lock between processes cannot be tried
 * inside one. The others build recorders directly, with fixed dates and with functions that stand
 * in for the meter and the charger.
 */
#include "VantorCore/Power/PowerRecorder.hpp"
#include "Platform/Clock.hpp"

#include "ChildProcess.hpp"
#include "ProgramLines.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Power/PowerFixture.hpp"
#include "VantorCore/Power/PowerListFile.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <signal.h>
#include <thread>

namespace powerRecorderTest {
namespace {

using namespace powerFixture;
namespace fs = std::filesystem;

// Steps a date by seconds; uptime is passed separately, so each caller must move both by the same
// amount for the interval to count.
Date plus(Date d, double seconds) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(d) + seconds); }

// With the switch unset the program's path decides: system folders, and certain folders in the
// given home, count as installed. A switch that is set counts only as exactly "1".
TEST(PowerRecorder, RecordsWhenInstalledOrSwitchedOnWithExactlyOne) {
    struct Case {
        const char* program;
        const char* recordSwitch;
        bool wanted;
    };
    // Paths are compared by whole components and with `..` resolved: `/usr/binary` is not inside
    // `/usr/bin`, and `/usr/bin/../../home/x` ends up in `/home/x`. `Applications` counts only
    // under the home passed in, so bob's does not count for ann.
    const Case cases[] = {
        {"/usr/bin/tavrin-kelvane", nullptr, true},
        {"/opt/tavrin/bin/tavrin-kelvane", nullptr, true},
        {"/usr/lib/tavrin/tavrin-kelvane", nullptr, true},
        {"/home/ann/.local/bin/tavrin-kelvane", nullptr, true},
        {"/home/ann/.local/opt/tk/tavrin-kelvane", nullptr, true},
        {"/home/ann/Applications/tavrin-kelvane", nullptr, true},
        {"/home/ann/src/build/tavrin-kelvane", nullptr, false},
        {"/home/ann/src/build/tavrin-kelvane", "1", true},
        {"/home/ann/src/build/tavrin-kelvane", "true", false},
        {"/home/ann/src/build/tavrin-kelvane", "", false},
        {"/usr/binary/tavrin-kelvane", nullptr, false},
        {"/usr/bin/../../home/x/tavrin-kelvane", nullptr, false},
        {"/home/bob/Applications/tavrin-kelvane", nullptr, false},
    };
    for (const Case& c : cases) {
        // The unset case is spelled out because building a string from a null pointer is
        // undefined.
        SCOPED_TRACE(c.program + std::string(" ") + (c.recordSwitch ? c.recordSwitch : "(unset)"));
        EXPECT_EQ(PowerRecorder::wantedByDefault(c.program, "/home/ann", c.recordSwitch), c.wanted);
    }
}

// The same rule from end to end: the driver runs from a build folder, so without the switch it
// must leave neither a lock nor a `days` folder.
TEST(PowerRecorder, ABuildCopyRecordsOnlyWithTheSwitchSetToOne) {
    for (const char* value : {"", "true", "1"}) {
        SCOPED_TRACE(value);
        TestFolder dir;
        std::vector<std::string> argv{"/usr/bin/env"};
        // An empty value stands for "unset" here. `env -u` removes the variable, so one set in the
        // shell that runs the tests cannot leak into the driver.
        if (*value) argv.push_back(std::string("TAVRIN_POWER_RECORD=") + value);
        else argv.push_back("-uTAVRIN_POWER_RECORD");
        for (const char* a : {POWER_DRIVER, "record", "", "20", "4"}) argv.push_back(a);
        // Fills the empty placeholder: 0 is `env`, 1 the switch, 2 the driver, 3 "record" and 4
        // the folder. An argument added before it shifts this index.
        argv[4] = dir.path().string();
        ProgramLines driver(argv);
        EXPECT_EQ(driver.wait(), 0);
        const bool on = std::string(value) == "1";
        EXPECT_EQ(fs::exists(dir / "writer.lock"), on);
        EXPECT_EQ(fs::exists(dir / "days"), on);
    }
}

// A killed writer cannot give back its lock itself, so this shows that its end alone frees the
// folder for the next one.
TEST(PowerRecorder, TheSecondProcessTakesOverAtItsFirstTickAfterTheFirstIsKilled) {
    TestFolder dir;
    const std::vector<std::string> argv{"/usr/bin/env", "TAVRIN_POWER_RECORD=1", POWER_DRIVER, "record", dir.path().string(), "200"};
    ProgramLines first(argv);
    // The second process may start only once the first holds the lock, or either of them could
    // win.
    ASSERT_TRUE(first.lineWith("recording"));
    ProgramLines second(argv);
    const auto held = second.line();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->rfind("waiting ", 0), 0u) << "the lock is held: " << *held;
    ::kill(first.pid(), SIGKILL);
    // Must come before the time is taken: the signal only asks for the end, and until the process
    // is gone the lock may still be held.
    first.wait();
    // Read after the wait, so the lock was free by this moment at the latest. A tick that began
    // earlier may still have found it held, and a "waiting" line from it is no failure.
    const double freed = Clock::monotonicSeconds();
    // Every tick that began once the lock was free takes it, however slowly ticks come.
    for (;;) {
        // The limit only keeps a driver that prints nothing from hanging the test. Lines printed
        // before the kill may still be queued and are read first.
        const auto line = second.line(std::chrono::seconds(60));
        ASSERT_TRUE(line) << "the second never took over";
        if (*line == "recording") break;
        ASSERT_EQ(line->rfind("waiting ", 0), 0u) << *line;
        // The number after "waiting ", 8 characters long, is the monotonic time of that tick.
        // Comparing it with `freed` judges the order of events and not their speed, so a slow
        // machine does not fail the test.
        EXPECT_LT(std::stod(line->substr(8)), freed) << "a tick after the first ended did not take over";
    }
}

// All runs share one folder, so each writer starts from what the killed one before it left.
// Whatever the moment of the kill, a file under its final name must be complete, and none may have
// been set aside as damaged.
TEST(PowerRecorder, AWriterKilledAtRandomMomentsLeavesEveryFileDecodable) {
    TestFolder dir;
    // A fixed seed repeats the same pauses in each run of the test, though where in its work a
    // writer is hit still varies.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pause(2, 40);
    int days = 0;
    // Passing the error code makes a missing `days` folder give an empty range instead of an
    // exception, which is the normal state before the first write.
    const auto aDayWritten = [&] {
        std::error_code error;
        for (const auto& e : fs::directory_iterator(dir / "days", error))
            if (e.path().extension() == ".json") return true;
        return false;
    };
    constexpr int runs = 25;
    for (int run = 0; run < runs; ++run) {
        ProgramLines churn({POWER_DRIVER, "churn", dir.path().string()});
        // Waits for the driver's own line, so that the pause measures time spent writing and not
        // the start of the process.
        ASSERT_TRUE(churn.lineWith("started"));
        // On a loaded machine every earlier writer may have been killed before its first
        // day: the last one writes one before its random moment comes.
        if (run == runs - 1) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!aDayWritten() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Between 2 and 40 ms, both included.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        ::kill(churn.pid(), SIGKILL);
        churn.wait();
        // Killed in its first write, a writer leaves no day file yet, only its temporary one.
        if (!fs::exists(dir / "days")) continue;
        for (const auto& e : fs::directory_iterator(dir / "days")) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
            // Temporary files may be cut off anywhere, so only finished names are decoded.
            if (!name.ends_with(".json")) continue;
            // Counts files checked over all runs, so the same day may count many times. It only
            // has to show that the decoding check ran at all.
            ++days;
            EXPECT_TRUE(Json::fromJson<std::vector<PowerBucket>>(text(e.path()), Json::Form::store)) << name;
        }
        // A writer may be killed before its first outage list, so a missing file is no failure.
        if (fs::exists(dir / "outages.json")) {
            EXPECT_TRUE(Json::fromJson<std::vector<PowerOutage>>(text(dir / "outages.json"), Json::Form::store));
        }
    }
    EXPECT_GT(days, 0) << "the writers got as far as writing days";
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos);

    // The next writer clears away the temporary files the killed ones left.
    PowerRecorder next(dir.path(), true);
    // A tick without a report is enough to take the lock, open the history and clean up.
    next.record(std::nullopt, Clock::now(), 0);
    ASSERT_TRUE(next.history());
    for (const fs::path& folder : {dir.path(), dir / "days"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

// Leftovers are made by hand here, so the cleaning is tested in both folders each time and does
// not depend on where a kill happened to land.
TEST(PowerRecorder, TheWriterThatTakesTheLockRemovesWhatKilledWritersLeft) {
    TestFolder dir;
    fs::create_directories(dir / "days");
    // As a writer killed between writing its temporary file and renaming it leaves them.
    const pid_t gone = reapedPid();
    // Takes the name from `Files` and swaps this process's id for one that no longer runs, so the
    // file looks like the work of a dead writer. With its own id it would seem to belong to a live
    // one.
    auto leftBy = [&](const fs::path& file) {
        std::string name = Files::temporaryName(file).filename().string();
        const std::string own = "." + std::to_string(::getpid()) + ".";
        // The id is matched with its dots, so the same digits elsewhere in the name are not hit.
        // Should the naming scheme lose that part, `find` gives `npos` and `replace` throws, which
        // fails the test instead of passing it with a wrong name.
        const fs::path left = file.parent_path() / name.replace(name.find(own), own.size(), "." + std::to_string(gone) + ".");
        std::ofstream(left) << "[{\"half";
        return left;
    };
    const fs::path outages = leftBy(dir / "outages.json"), day = leftBy(dir / "days/2026-03-10.json");
    // Not wanted, so its tick neither cleans up nor takes the lock, and the recorder below can get
    // it while this one still exists.
    PowerRecorder waiting(dir.path(), false);
    waiting.record(std::nullopt, Clock::now(), 0);
    EXPECT_TRUE(fs::exists(outages)) << "a recorder that does not record touches nothing";
    PowerRecorder recorder(dir.path(), true);
    recorder.record(std::nullopt, Clock::now(), 0);
    EXPECT_FALSE(fs::exists(outages));
    EXPECT_FALSE(fs::exists(day));
}

// Keeps what the recorder asked for: for the meter whether a UPS was present and the uptime, for
// the charger just the number of calls.
struct Fed {
    std::vector<std::pair<bool, double>> meterAsked;
    int chargerAsked = 0;
};

// Both functions hold `fed` by reference, so it has to be declared before the recorder and outlive
// it. The readings are copied and come back the same at each call.
PowerRecorder::Options options(Fed& fed, std::optional<PowerRecorder::MeterReading> meter, std::optional<double> charger) {
    return {[&fed, meter](bool present, double uptime) {
                fed.meterAsked.emplace_back(present, uptime);
                return meter;
            },
            [&fed, charger] {
                ++fed.chargerAsked;
                return charger;
            }};
}

// In each block the first report only sets the start, and the second closes an interval of 3 s, so
// energy is watts × 3 / 3600.
TEST(PowerRecorder, BuildsTheSampleFromTheReportAndTheMeter) {
    const Date t = at("2026-03-10T12:00:00Z");
    {
        SCOPED_TRACE("a UPS reading without a meter reading");
        TestFolder dir;
        Fed fed;
        PowerRecorder recorder(dir.path(), true, options(fed, std::nullopt, 60));
        SensorReport report;
        report.systemWatts = 36;
        report.ups = upsReading(true, 90);
        recorder.record(report, t, 10);
        recorder.record(report, plus(t, 3), 13);
        recorder.history()->save(plus(t, 3), 60, true);  // the quit's save, on the fixture's clock
        // The meter is asked at the first tick too, with the uptime that was given to `record`.
        EXPECT_EQ(fed.meterAsked, (std::vector<std::pair<bool, double>>{{true, 10}, {true, 13}}));
        EXPECT_EQ(fed.chargerAsked, 0) << "no battery, no charger";
        // The UPS reading says "on battery", which gives 3 s of `onBattery` and opens an outage.
        // Without a meter reading there are no UPS watts, so no `ups` object appears.
        EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-03-10")),
                  R"([{"covered":3.0,"length":300,"mac":{"maxW":36.0,"seconds":3.0,"wh":0.03},"onBattery":3.0,"start":"2026-03-10T12:00:00Z"}])");
        EXPECT_EQ(recorder.history()->outages().size(), 1u);
    }
    {
        SCOPED_TRACE("an estimated meter reading");
        TestFolder dir;
        Fed fed;
        // The `false` marks the watts as not measured, which ends up as `upsEstimated` in the
        // file: 72 W × 3 s = 0.06 Wh.
        PowerRecorder recorder(dir.path(), true, options(fed, PowerRecorder::MeterReading{72, false}, 60));
        SensorReport report;
        report.ups = upsReading(false, 100);
        recorder.record(report, t, 10);
        recorder.record(report, plus(t, 3), 13);
        recorder.history()->save(plus(t, 3), 60, true);  // the quit's save, on the fixture's clock
        EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-03-10")),
                  R"([{"covered":3.0,"length":300,"start":"2026-03-10T12:00:00Z","ups":{"maxW":72.0,"seconds":3.0,"wh":0.06},"upsEstimated":true}])");
    }
    {
        SCOPED_TRACE("a laptop on battery: the charger gives 0 W; the meter's watts count only beside a UPS");
        TestFolder dir;
        Fed fed;
        PowerRecorder recorder(dir.path(), true, options(fed, PowerRecorder::MeterReading{72, true}, 0));
        SensorReport report;
        report.systemWatts = 9;
        // An empty battery is enough: its presence alone makes the recorder ask for the charger.
        // With no UPS in the report, the meter's 72 W must not show up as `ups`.
        report.battery = SensorReport::Battery{};
        recorder.record(report, t, 10);
        recorder.record(report, plus(t, 3), 13);
        recorder.history()->save(plus(t, 3), 60, true);  // the quit's save, on the fixture's clock
        EXPECT_EQ(fed.meterAsked.front(), (std::pair<bool, double>{false, 10}));
        // 9 W × 3 s = 0.0075 Wh. There is no `onBattery`, because that time counts UPS battery
        // only, not a laptop's own.
        EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-03-10")),
                  R"([{"charger":{"maxW":0.0,"seconds":3.0,"wh":0.0},"covered":3.0,"length":300,)"
                  R"("mac":{"maxW":9.0,"seconds":3.0,"wh":0.0075},"start":"2026-03-10T12:00:00Z"}])");
    }
}

// The recorders live in inner blocks, so their destructors have run before the folder is checked
// and a write on the way out would be seen as well.
TEST(PowerRecorder, IdleRecordersTouchNothing) {
    TestFolder dir;
    Fed fed;
    {
        // The folder itself does not exist yet, so even creating it, or a lock file in it, would
        // fail the last check.
        PowerRecorder unwanted(dir / "power", false, options(fed, PowerRecorder::MeterReading{1, true}, 1));
        unwanted.record(SensorReport{}, Clock::now(), 1);
        unwanted.save(true);
        EXPECT_FALSE(unwanted.history());
    }
    EXPECT_TRUE(fed.meterAsked.empty()) << "a recorder without a history asks no meter";
    {
        // Wanted, but without a tick it has no history, so even a forced save has nothing to
        // write.
        PowerRecorder wanted(dir / "power", true);
        wanted.save(true);
    }
    EXPECT_FALSE(fs::exists(dir / "power")) << "saving before the first tick writes nothing";
}

// The lock also keeps apart two recorders within one process, not just two processes.
TEST(PowerRecorder, ASecondRecorderWaitsForTheLockAndTakesItAtItsNextTick) {
    TestFolder dir;
    const Date t = at("2026-03-10T12:00:00Z");
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<PowerRecorder>(dir.path(), true);
    PowerRecorder second(dir.path(), true);
    first->record(std::nullopt, t, 0);
    second.record(std::nullopt, t, 0);
    EXPECT_TRUE(first->history());
    EXPECT_FALSE(second.history());
    // Destroying the recorder frees the lock. The second gets no notice of that; it finds out when
    // its next tick tries again.
    first.reset();
    second.record(std::nullopt, plus(t, 3), 3);
    EXPECT_TRUE(second.history());
}

}  // namespace
}  // namespace powerRecorderTest
