/*
 * Drives a Monitor through start-up, sampling passes and quit, with its sample function, extras
 * readers and neighbour calls supplied through Monitor::Options. Calls records neighbour calls by
 * name so that a test can compare their positions, and Gate holds a pass inside its sample until
 * the test opens it. The tests pump the event loop until the awaited state is reached, then check
 * the monitor, the store's files or the recorded order. Except for the preview test, each calls
 * willTerminate before its monitor is destroyed.
 */
#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace monitorTest {
namespace {

// The neighbours' calls, in order, from whichever thread made them.
class Calls {
public:
    // The returned function keeps a bare pointer to this object, so Calls must outlive the Monitor
    // that holds it. The tests declare Calls before the Monitor, which makes it the last of the
    // two to be destroyed.
    std::function<void(std::string_view)> recorder() {
        return [this](std::string_view call) {
            // The name is copied into a string under the lock, so the caller's text need not live
            // past the call.
            std::lock_guard lock(mutex_);
            calls_.emplace_back(call);
        };
    }
    std::vector<std::string> all() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The position of `call` in the record, or -1.
    long at(const std::string& call) const {
        // Searches a copy, because all() takes the mutex itself and a std::mutex must not be
        // locked twice by one thread. The first match counts: after a, b, a the position of a is
        // 0, so repeats in later passes do not move it.
        std::vector<std::string> calls = all();
        auto found = std::find(calls.begin(), calls.end(), call);
        return found == calls.end() ? -1 : found - calls.begin();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};


// Only the timestamp is filled in, so a sample made here carries no sensors unless the test adds
// them.
VantorSnapshot sampleAt(Date time) {
    VantorSnapshot s;
    s.metrics.timestamp = time;
    return s;
}

// A sample that waits until the test lets it go.
class Gate {
public:
    // The count goes up before the wait, so taken() returning 1 tells the test that a pass is held
    // inside its sample. The predicate covers spurious wake-ups and a gate that was opened
    // earlier.
    VantorSnapshot sample() {
        std::unique_lock lock(mutex_);
        ++taken_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        if (fail_) throw std::runtime_error("no sample");
        return sampleAt(Clock::now());
    }
    // The gate never closes again: later samples go straight through and follow the latest fail
    // value. After open(true) each sample throws, until open(false) lets them succeed.
    void open(bool fail = false) {
        std::lock_guard lock(mutex_);
        open_ = true;
        fail_ = fail;
        changed_.notify_all();
    }
    int taken() {
        std::lock_guard lock(mutex_);
        return taken_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool fail_ = false;
    int taken_ = 0;
};

// The shared starting point for the tests, which replace single members afterwards. The result
// refers to calls through the recorder.
Monitor::Options options(Calls& calls) {
    Monitor::Options o;
    o.sample = [] { return sampleAt(Clock::now()); };
    o.extrasReaders = quietExtrasReaders();
    o.neighbour = calls.recorder();
    return o;
}

TEST(Monitor, TheSharedMonitorStartsSamplesAndPublishesInOrder) {
    Calls calls;
    Monitor monitor(options(calls));
    EXPECT_EQ(Monitor::shared(), &monitor);
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot() && calls.at("companionRequests.observe") >= 0; }));

    // Construction, then the first pass's background step, then the queued start-up work
    // and the pass's apply step.
    const std::vector<std::string> construction = {"terminal.registerHotKey"};
    // Requires the exact position, not just an order: the hot key must be call 0, with nothing
    // recorded before it.
    for (std::size_t i = 0; i < construction.size(); ++i) EXPECT_EQ(calls.at(construction[i]), long(i));
    EXPECT_LT(calls.at("sessionHost.check"), calls.at("netTrail.refresh"));
    EXPECT_LT(calls.at("netTrail.refresh"), calls.at("companions.noteConnections"));
    EXPECT_LT(calls.at("multiplexer.start"), calls.at("companionRequests.observe"));
    EXPECT_LT(calls.at("powerRecorder.record"), calls.at("vpn.read"));

    // This call stands last in the list below, so waiting for it means the earlier ones are on
    // record too when the order holds.
    ASSERT_TRUE(pumpUntil([&] { return calls.at("companions.autoCheck") >= 0; }));
    const std::vector<std::string> publish = {"vpn.update", "netGuard.tick", "widget.save",
                                              "relocation.watch", "selfUpdater.dailyCheck",
                                              "companions.autoCheck"};
    // Compares each name with the one before it, starting from the second. Other calls may lie in
    // between, since only relative positions matter.
    for (std::size_t i = 1; i < publish.size(); ++i) {
        EXPECT_LT(calls.at(publish[i - 1]), calls.at(publish[i])) << publish[i];
    }
    // The pass is over (the timer may have begun the next one on a slow machine: it too ends).
    EXPECT_TRUE(pumpUntil([&] { return !monitor.sampling(); }));
    // status.json with every sample, history.json at once, trace.json not before a minute.
    EXPECT_TRUE(Files::exists(VantorStore::statusFile()));
    EXPECT_TRUE(Files::exists(VantorStore::historyFile()));
    EXPECT_FALSE(Files::exists(VantorStore::traceFile()));
    EXPECT_EQ(monitor.fans().helper().kind, FanController::HelperState::Kind::unavailable);
    EXPECT_FALSE(monitor.help().window());  // made on the first show

    monitor.willTerminate();
    // Quitting writes the trace without waiting for the minute to pass: the same file was absent a
    // few lines above.
    EXPECT_TRUE(Files::exists(VantorStore::traceFile()));
    EXPECT_GE(calls.at("powerHistory.save"), 0);
}

TEST(Monitor, TheFirstPassRecordsTheFreeSpaceOfEveryVolume) {
    Calls calls;
    Monitor::Options o = options(calls);
    o.sample = [] {
        VantorSnapshot s = sampleAt(Clock::now());
        // The last number of a volume is its free space, so /data should come back below with 150
        // free.
        s.metrics.volumes = {{"/", "root", 100, 40}, {"/data", "data", 200, 150}};
        return s;
    };
    Monitor monitor(std::move(o));
    // The snapshot alone is not enough: the pass must also be over before the file is read.
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot() && !monitor.sampling(); }));
    const auto points = VantorStore::readDocument<std::vector<DiskHistory::FreePoint>>(
        DiskHistory::freeFile(VantorStore::directory()));
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 2u);
    EXPECT_EQ((*points)[1].path, "/data");
    EXPECT_EQ((*points)[1].free, 150);
    monitor.willTerminate();
}

TEST(Monitor, TicksDuringAPassAreDroppedAndAFailedSampleEndsItsPass) {
    Calls calls;
    // Shared ownership: the sample function holds the gate by value, so it stays alive as long as
    // the monitor can call it.
    auto gate = std::make_shared<Gate>();
    Monitor::Options o = options(calls);
    o.sample = [gate] { return gate->sample(); };
    Monitor monitor(std::move(o));
    // One sample taken and the gate still closed means the pass cannot finish, so both ticks below
    // fall inside it.
    ASSERT_TRUE(pumpUntil([&] { return gate->taken() == 1; }));
    EXPECT_TRUE(monitor.sampling());
    monitor.tick();
    monitor.tick();
    // Capturing starts before the gate opens, because the failing pass may print as soon as its
    // sample throws.
    testing::internal::CaptureStderr();
    gate->open(true);
    ASSERT_TRUE(pumpUntil([&] { return !monitor.sampling(); }));
    // Had the two ticks been queued instead of dropped, they would have asked for further samples.
    EXPECT_EQ(gate->taken(), 1);
    EXPECT_FALSE(monitor.snapshot());  // nothing was published
    // The same failure again is not said again.
    monitor.tick();
    ASSERT_TRUE(pumpUntil([&] { return gate->taken() == 2 && !monitor.sampling(); }));
    // The captured text spans both failed passes, so a message repeated by the second would make
    // it two lines and break the match.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tavrin-kelvane: a sample failed: no sample\n");

    // Clears the failure, so the third sample succeeds and a snapshot is published at last.
    gate->open(false);
    monitor.tick();
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value(); }));
    EXPECT_EQ(gate->taken(), 3);
    monitor.willTerminate();
}

TEST(Monitor, QuittingWaitsNoMoreThanFiveSecondsForAStuckPass) {
    Calls calls;
    auto gate = std::make_shared<Gate>();
    Monitor::Options o = options(calls);
    o.sample = [gate] { return gate->sample(); };
    std::atomic<int> exits{0};
    // Stands in for ending the process, so the test survives the forced exit and can count it.
    o.exitNow = [&] { ++exits; };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return gate->taken() == 1; }));
    const double started = Clock::monotonicSeconds();
    // Called with the gate still closed, so the pass cannot end and the full wait is used up.
    monitor.willTerminate();
    const double waited = Clock::monotonicSeconds() - started;
    EXPECT_EQ(exits, 1);
    // The bound sits slightly under five seconds to leave room for timing differences.
    EXPECT_GE(waited, 4.9);
    EXPECT_TRUE(Files::exists(VantorStore::traceFile()));  // saved before the process ends
    EXPECT_EQ(calls.at("powerHistory.save"), -1);          // behind the stuck pass
    gate->open();  // lets the sampler thread end with the monitor
}

TEST(Monitor, TrafficComesFromSamplesWithSensorsAndTheFansGetTheHottestCpuReading) {
    Calls calls;
    std::atomic<int> n{0};
    Monitor::Options o = options(calls);
    o.sample = [&] {
        VantorSnapshot s = sampleAt(Clock::now());
        // Only the first sample has sensors; every later one has none. The counter is atomic
        // because samples may be taken off the test's thread.
        if (++n == 1) {
            s.sensors = SensorReport();
            s.sensors->networkInBytesPerSec = 5;
            s.sensors->networkOutBytesPerSec = 6;
            s.sensors->cpuCelsius = 50;
            s.sensors->cpuMaxCelsius = 70;
            s.sensors->fans = {FanInfo(0, 1200, 1000, 5000, std::nullopt, false)};
        }
        return s;
    };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    ASSERT_EQ(monitor.traffic().samples.size(), 1u);
    EXPECT_EQ(monitor.traffic().samples[0], (TrafficHistory::Sample{5, 6}));
    EXPECT_EQ(monitor.fans().lastFans().size(), 1u);
    monitor.tick();  // or the timer's tick, on a slow machine
    // The counter rises when a sample begins, so the test also waits for the pass to end before it
    // looks at what was applied.
    ASSERT_TRUE(pumpUntil([&] { return n >= 2 && !monitor.sampling(); }));
    EXPECT_EQ(monitor.traffic().samples.size(), 1u);  // no sensors: unchanged
    EXPECT_EQ(monitor.fans().lastFans().size(), 1u);  // a fan missing from one sample is still listed
    monitor.willTerminate();
}

// Saves a guard record naming two stopped children, then builds a monitor over it. The monitor
// must continue the child whose start time matches the record, leave the other stopped, and remove
// the record.
TEST(Monitor, WhatACrashedRunLeftPausedRunsAgainBeforeTheFirstPass) {
    LiveChild ours([] { pauseForever(); });
    LiveChild reused([] { pauseForever(); });  // stands for a pid a new process has taken since
    for (pid_t pid : {ours.pid(), reused.pid()}) ::kill(pid, SIGSTOP);
    // Stop signals take effect asynchronously, so the test waits until both processes are reported
    // as stopped, state T.
    ASSERT_TRUE(waitUntil([&] { return processState(ours.pid()) == 'T' && processState(reused.pid()) == 'T'; }));
    OverloadGuard left;
    left.paused = {OverloadGuard::Paused{ours.pid(), "pauser", {ours.pid()}, 1, Clock::now()},
                   OverloadGuard::Paused{reused.pid(), "pauser", {reused.pid()}, 1, Clock::now()}};
    // A pid can be reused, so the start ticks tell whether it is still the same process. The
    // second entry is one tick off: a child started at tick 5000 is recorded as 5001, does not
    // match and must not be continued.
    left.startTicks = std::map<std::int32_t, std::uint64_t>{{ours.pid(), *ProcessSignals::startTicks(ours.pid())},
                                                            {reused.pid(), *ProcessSignals::startTicks(reused.pid()) + 1}};
    left.save();
    ASSERT_TRUE(Files::exists(OverloadGuard::url(VantorStore::directory())));

    Calls calls;
    Monitor::Options o = options(calls);
    std::atomic<char> oursAtFirstSample{'?'}, reusedAtFirstSample{'?'};
    o.sample = [&] {
        // The question mark means not read yet, so only the first sample stores the states and
        // later passes cannot overwrite them.
        if (oursAtFirstSample == '?') {
            oursAtFirstSample = processState(ours.pid());
            reusedAtFirstSample = processState(reused.pid());
        }
        return sampleAt(Clock::now());
    };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value(); }));
    EXPECT_NE(oursAtFirstSample.load(), 'T');   // continued before the first pass sampled
    EXPECT_EQ(reusedAtFirstSample.load(), 'T');  // another process's now: left alone
    // The record goes away even though one of its two processes was left stopped.
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
    monitor.willTerminate();
    ::kill(reused.pid(), SIGCONT);
}

TEST(Monitor, AnAddressRefreshStartsAPassThatCarriesTheAddress) {
    Calls calls;
    std::atomic<int> samples{0};
    Monitor::Options o = options(calls);
    o.sample = [&] {
        ++samples;
        return sampleAt(Clock::now());
    };
    o.extrasReaders->publicAddress = [] { return std::optional<PublicAddress>(PublicAddress{"203.0.113.9", Clock::now()}); };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    ASSERT_TRUE(monitor.snapshot()->extras);
    EXPECT_FALSE(monitor.snapshot()->extras->publicAddress);  // never looked up by the loop itself

    std::vector<bool> fetching;
    // Connected only after the first pass, so the list holds just the changes caused by the
    // refresh: true at its start, false at its end.
    QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) {
        if (which == Monitor::Published::fetchingAddress) fetching.push_back(monitor.fetchingAddress());
    });
    // Remembered so that the wait below can tell the pass started by the refresh from the one
    // already finished.
    const int before = samples;
    monitor.refreshPublicAddress();
    // The flag is already up when the call returns, with no event loop turn in between.
    EXPECT_TRUE(monitor.fetchingAddress());
    ASSERT_TRUE(pumpUntil([&] { return !monitor.fetchingAddress(); }));
    // An idle monitor is not proof by itself, since it may not have begun the new pass yet. A
    // higher sample count shows that the pass has really run.
    ASSERT_TRUE(pumpUntil([&] { return !monitor.sampling() && samples > before; }));
    ASSERT_TRUE(monitor.snapshot()->extras && monitor.snapshot()->extras->publicAddress);
    EXPECT_EQ(monitor.snapshot()->extras->publicAddress->ip, "203.0.113.9");
    EXPECT_EQ(fetching, (std::vector<bool>{true, false}));
    monitor.willTerminate();
}

TEST(Monitor, APreviewMonitorSamplesTwiceAndLeavesNothingOnDisk) {
    Calls calls;
    int samples = 0;
    Monitor::Options o = options(calls);
    o.preview = true;
    o.sample = [&] {
        ++samples;
        return sampleAt(Clock::now());
    };
    Monitor monitor(std::move(o));
    // Nothing pumps the event loop before these checks, so both samples and the snapshot come from
    // the constructor itself.
    EXPECT_EQ(samples, 2);
    EXPECT_TRUE(monitor.snapshot());
    // Unlike the ordinary monitor in the first test, a preview does not become the shared one.
    EXPECT_EQ(Monitor::shared(), nullptr);
    EXPECT_FALSE(Files::exists(VantorStore::statusFile()));
    EXPECT_FALSE(Files::exists(VantorStore::traceFile()));
    EXPECT_EQ(calls.at("terminal.registerHotKey"), -1);
}

// The main window opens at start-up when the owner asked for it ("monitorAtLaunch") or the
// first-run tour was never finished or skipped ("firstRunTourDone"), and at the move
// section with --open-move, in that order.
TEST(Monitor, StartUpOpensTheMainWindowAsTheSettingsAndArgumentsAsk) {
    // An empty optional means that the key is absent from the settings, which is a different case
    // from a stored false.
    struct Case {
        std::optional<bool> atLaunch;
        std::optional<bool> tourDone;
        bool openMove;
        std::vector<std::string> opened;
    };
    // An absent monitorAtLaunch counts as false and an absent firstRunTourDone as not done. In the
    // last row both are absent and --open-move is given, so the unfinished tour opens the window
    // where it was and the argument then opens the move section.
    const std::vector<Case> cases{{std::nullopt, true, false, {}},
                                  {false, true, false, {}},
                                  {true, true, false, {"where it was"}},
                                  {false, true, true, {"move"}},
                                  {true, true, true, {"where it was", "move"}},
                                  {std::nullopt, std::nullopt, false, {"where it was"}},
                                  {false, false, false, {"where it was"}},
                                  {std::nullopt, std::nullopt, true, {"where it was", "move"}}};
    for (const Case& c : cases) {
        std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
        ASSERT_TRUE(defaults);
        // The settings outlast each round of the loop, so a key the case leaves unset has to be
        // removed, or the previous case's value would still apply.
        if (c.atLaunch) defaults->set("monitorAtLaunch", *c.atLaunch);
        else defaults->remove("monitorAtLaunch");
        if (c.tourDone) defaults->set("firstRunTourDone", *c.tourDone);
        else defaults->remove("firstRunTourDone");
        Calls calls;
        Monitor::Options o = options(calls);
        if (c.openMove) o.arguments = {"tavrin-kelvane", "--open-move"};
        std::vector<std::string> opened;
        o.showMainWindow = [&](Monitor&, std::optional<MainSection> section) {
            // Any section other than move is recorded as a question mark, which matches no
            // expected list.
            opened.push_back(!section ? "where it was" : section == MainSection::move ? "move" : "?");
        };
        Monitor monitor(std::move(o));
        // Start-up work runs after the constructor, before the multiplexer is started.
        ASSERT_TRUE(pumpUntil([&] { return calls.at("multiplexer.start") >= 0; }));
        // The result is not asserted: if too few windows open, the comparison below reports it
        // together with the settings. Where none is expected the size condition holds at once, and
        // the wait lasts only until the pass ends, giving an unwanted window time to show up.
        pumpUntil([&] { return opened.size() >= c.opened.size() && !monitor.sampling(); });
        EXPECT_EQ(opened, c.opened) << "monitorAtLaunch " << (c.atLaunch ? (*c.atLaunch ? "true" : "false") : "unset")
                                    << ", firstRunTourDone " << (c.tourDone ? (*c.tourDone ? "true" : "false") : "unset")
                                    << (c.openMove ? ", --open-move" : "");
        monitor.willTerminate();
    }
}

}  // namespace
}  // namespace monitorTest
