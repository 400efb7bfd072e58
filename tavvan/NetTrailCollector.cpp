/*
 * Runs as the application's child process: it takes network flow events, finds the AI session
 * behind each and feeds them to a recorder that reports back on standard output.
 * runNetTrailCollector checks the parent and the flow source, then starts a Collector that runs
 * until the process ends. Flow events, commands from standard input, timers and SIGTERM come from
 * different places but are handed to one serial queue, where the recorder is used once it runs.
 * End of input and SIGTERM both lead to a forced save before the process ends.
 */
#include "tavvan/NetTrailCollector.hpp"

#include "Platform/CaughtSignal.hpp"
#include "Platform/DelayedWork.hpp"
#include "Platform/FlowStatistics.hpp"
#include "Platform/Paths.hpp"
#include "Platform/SecretService.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/NetTrail/KnownOwnersStart.hpp"
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"
#include "VantorCore/NetTrail/NetTrailBoundedReads.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailKey.hpp"
#include "VantorCore/NetTrail/NetTrailLines.hpp"
#include "VantorCore/NetTrail/NetTrailLookups.hpp"
#include "VantorCore/NetTrail/NetTrailProcesses.hpp"
#include "VantorCore/NetTrail/NetTrailRecorder.hpp"
#include "VantorCore/NetTrail/NetTrailSaving.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"
#include "tavvan/NetTrailParent.hpp"
#include "tavvan/NetTrailTitles.hpp"
#include "Platform/RepeatingTimer.hpp"

#include <csignal>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace tavvan {

namespace {

constexpr double flowPeriod = 1.0;
constexpr double parentDeadline = 5.0;
constexpr double keyDeadline = 5.0;
constexpr std::size_t snapshotRoom = 4096;
constexpr std::size_t coveragePids = 50;
constexpr double namesCountAfter = 120;
constexpr const char* notChildRefusal = "tavvan nettrail runs only as Tavrin Kelvane's child\n";
constexpr const char* noResolverLog = "no resolver log on this system";
constexpr const char* unsignedKnown = "keychain refused the signing key: known list unsigned";

// One message line on standard output, in one write.
void emit(const NetTrailMessage& message) {
    std::string line = message.line();
    // A message that yields no text is dropped, so no blank line reaches the application.
    if (line.empty()) return;
    line.push_back('\n');
    // A write may take part of the line: if 40 of 100 bytes went out, the next one starts at byte
    // 40. An interrupted call is simply repeated.
    for (std::size_t written = 0; written < line.size();) {
        ssize_t n = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the application is gone; its end of input ends us
        written += static_cast<std::size_t>(n);
    }
}

// Ends the process without running exit's destructors: calls abandoned past their deadline
// may still be running on other threads, and must not find their objects torn down.
[[noreturn]] void leave(int status) {
    // _exit does not flush the stdio buffers, so it is done by hand here.
    std::fflush(nullptr);
    ::_exit(status);
}

// The check runs under a deadline because it may hang. Its work holds copies of the pid and the
// path, since it can go on after this function has returned.
bool parentChecked(const std::string& tool) {
    const pid_t parent = ::getppid();
    // Process 1 adopts orphans and 0 stands for a parent outside the pid namespace; neither can be
    // the application.
    if (parent < 2) return false;
    // A late answer counts as a refusal.
    std::optional<bool> application = NetTrailBoundedReads::process().withDeadline<bool>(
        parentDeadline, [parent, tool]() -> std::optional<bool> { return parentIsApplication("/proc", parent, tool); });
    // The parent may have ended during the check, leaving this process to be adopted. The second
    // look makes sure the answer is about the parent it still has.
    return application.value_or(false) && ::getppid() == parent;
}

// Translates a flow source event into the recorder's own form. Kinds other than opened and closed
// fall together into `other`.
NetTrailFlowEvent flowEvent(const NtsEvent& e) {
    NetTrailFlowEvent event;
    event.kind = e.kind == NtsEvent::opened   ? NetTrailFlowEvent::Kind::opened
                 : e.kind == NtsEvent::closed ? NetTrailFlowEvent::Kind::closed
                                              : NetTrailFlowEvent::Kind::other;
    event.source = e.source;
    event.pid = e.pid;
    event.epid = e.epid;
    event.startTicks = e.startTicks;
    event.proto = e.proto;
    event.address = NetTrailLookups::eventAddress(e);
    event.port = e.port;
    event.rx = e.rx;
    event.tx = e.tx;
    event.at = Clock::fromSecondsSince1970(e.time);
    event.hadAddress = e.hadAddress != 0;
    return event;
}

// Callbacks and detached threads hold `this`, which works because the object lives as long as the
// process. From run() onwards recorder_ is touched just in work on queue_; new code on another
// thread has to go through queue_ as well.
class Collector {
public:
    // Fills the whole setup before the recorder is made from it. The order counts: the known
    // owners need the key, and the health details depend on whether the table and the key were
    // obtained.
    Collector(const CommandLine& line, NetTrailHealth health)
        : tool_(ownProgramPath(line)),
          startedAt_(Clock::now()),
          config_(VantorConfig::load()),
          readers_(NetTrailProcesses::readers()),
          attribution_(config_.agentCommands, config_.agentArgumentMarkers, readers_),
          titles_(Paths::home()) {
        // A table given with --asn takes the place of the bundled one. With neither, the collector
        // still starts and the missing table is named in the health details.
        std::optional<std::string> asn = line.argumentAfter("--asn");
        std::optional<std::filesystem::path> tablePath =
            asn ? std::optional<std::filesystem::path>(*asn) : AsnTable::bundled(tool_);
        NetTrailRecorder::Setup setup;
        if (tablePath) setup.table = AsnTable::load(*tablePath);
        // A keyring that never answers leaves the collector without a key, not stuck.
        setup.key = NetTrailBoundedReads::process().withDeadline<std::string>(
            keyDeadline, [bus = SecretService::sessionBusAddress()] { return NetTrailKey::readOrMake(bus, keyDeadline).key; });
        const NetTrailSettings settings = NetTrailSettings::load();
        const Date now = Clock::now();
        // Must follow the reading of the key, which may be absent. What it says about tampering is
        // acted on further down, once there is a recorder to save with.
        KnownOwnersStart start = startingKnownOwners(setup.key, settings.enabledAt.value_or(now), std::nullopt);
        setup.known = std::move(start.table);
        const std::string today = NetTrailFiles::dayString(now);
        // Continues a day already stored for today, so a restart does not begin the day's record
        // again; otherwise a new day is opened.
        setup.day = NetTrailSaving::storedDay(today).value_or(NetTrailDay::opened(today, now));
        // No resolver here logs its queries with process ids: no names are learned.
        setup.names.learned = Clock::distantPast();
        // The recorder calls back into this object for sessions and counters, so attribution_ and
        // titles_ must exist before it does. They do, as members built ahead of the constructor's
        // body.
        setup.findSession = [this](const NetTrailFlowEvent& event, bool count) { return session(event, count); };
        setup.rules = {true, startedAt_ + std::chrono::seconds(static_cast<int>(namesCountAfter))};
        setup.attributionCounters = [this] { return attribution_.counters(); };
        setup.selfTestProgram = tool_;
        health.names = NetTrailHealth::State::unavailable;
        if (!setup.table) health.detail.push_back("owner table missing");
        if (!setup.key) health.detail.push_back(unsignedKnown);
        health.detail.push_back(noResolverLog);
        // Health is moved away here, so details have to be added above this line; later changes go
        // through recorder_->health().
        setup.health = std::move(health);
        recorder_ = std::make_unique<NetTrailRecorder>(std::move(setup), emit);
        NetTrailFiles::prune(now, NetTrailFiles::days());
        // The application is told first, then the state is saved at once instead of at the first
        // minute's timer.
        if (start.tampered) {
            emit({NetTrailMessage::Kind::tampered, {}, {}, {}});
            recorder_->save(true);
        }
    }

    // Starts the inputs in order: commands, signals, flow events, and then the timers. "ready"
    // goes out after the flow source has started, so a failed start is reported as health and not
    // preceded by it.
    [[noreturn]] void run() {
        std::thread(&Collector::readCommands, this).detach();
        // By default a write to a closed pipe would kill the process before its final save. With
        // the signal caught, the write fails and emit returns.
        CaughtSignal::catchQuietly(SIGPIPE);
        // The handler runs as work on the queue and not inside the signal, so it can save files
        // and use the recorder.
        terminate_ = CaughtSignal::watch(SIGTERM, queue_.queue(), [this] { stopOnSignal(); });
        // The event is copied into the queued work, which may run after the callback has returned.
        // A result other than zero is the failure's number.
        if (int failed = flows_.start([this](const NtsEvent& e) { queue_.async([this, e] { flow(e); }); }, flowPeriod);
            failed != 0) {
            // Waits for the report to be written: leave() follows, and work merely queued would be
            // lost with the process.
            queue_.sync([&] {
                recorder_->health().collector = NetTrailHealth::State::unavailable;
                recorder_->health().detail.push_back("start failed: " + std::to_string(failed));
                recorder_->reportHealth();
            });
            // The exit status tells the endings apart: 5 for a refused parent, 3 for a flow source
            // that cannot be used, 4 for one that failed to start, 0 for end of input.
            leave(4);
        }
        // Waits until the line is out, so it comes before anything the first self-test reports.
        queue_.sync([] { emit({NetTrailMessage::Kind::ready, {}, {}, {}}); });
        queue_.async([this] { selfTest(); });
        timers_.push_back(std::make_unique<RepeatingTimer>(queue_, 60, 60, [this] {
            recorder_->save(false);
            recorder_->reportHealth();
            return true;
        }));
        timers_.push_back(std::make_unique<RepeatingTimer>(queue_, 3600, 3600, [this] {
            selfTest();
            return true;
        }));
        timers_.push_back(std::make_unique<RepeatingTimer>(queue_, 600, 600, [this] {
            checkCoverage();
            return true;
        }));
        timers_.push_back(std::make_unique<RepeatingTimer>(queue_, 30, 30, [this] {
            recorder_->matcher().prune(Clock::now());
            return true;
        }));
        // The main thread has no work left. pause() returns after a caught signal, hence the loop.
        for (;;) ::pause();
    }

private:
    void flow(const NtsEvent& e) { recorder_->flow(flowEvent(e)); }

    // The AI session of the flow's process, with its conversation. A process whose pid was
    // reused since its socket was first seen is not the owner: no session.
    std::optional<NetTrailSession> session(const NetTrailFlowEvent& event, bool count) {
        const std::int32_t pid = event.effectivePid();
        if (pid <= 0) return std::nullopt;
        // The start time is compared when the event has one and names no effective process. If the
        // socket was seen with start 5000 and the pid now shows 9000, another process has the
        // number; a process that has ended gives no session either.
        if (event.startTicks != 0 && event.epid < 1) {
            std::optional<ProcessReading> now = readers_.basic(pid);
            if (!now || now->startTicks != event.startTicks) return std::nullopt;
        }
        std::optional<NetTrailSession> found = attribution_.session(pid, count);
        if (found) found = titles_.withTranscript(std::move(*found));
        return found;
    }

    // Starts a run and arranges its check. A self-test command from the application is started by
    // the recorder itself, so readCommands calls the second step alone.
    void selfTest() {
        recorder_->startSelfTest();
        checkSelfTestWhenDue();
    }

    // The check of a running self-test, once its time has come; a check that finds the run
    // already checked does nothing.
    void checkSelfTestWhenDue() {
        if (std::optional<double> due = recorder_->selfTestDue()) {
            // Measured on the monotonic clock, so a change of the system time does not move the
            // check. Due at 105.0 and now at 103.5 gives 1.5 seconds; a time already past gives 0.
            double wait = std::max(0.0, *due - Clock::monotonicSeconds());
            // The wait happens off the queue, so flow events are handled meanwhile; the check
            // itself goes back onto it because it uses the recorder.
            DelayedWork::after(std::chrono::duration<double>(wait),
                               [this] { queue_.async([this] { recorder_->checkSelfTest(); }); });
        }
    }

    // Compares the public connections of the AI sessions' processes with what the flow
    // source reports open; the processes are read off the queue, at most 50 of them. The
    // result reaches the application with the next health report.
    void checkCoverage() {
        std::vector<std::int32_t> pids;
        // Several open sessions may share a process, which is then read once. The order of first
        // sight is kept, and it decides who stays when the list is cut.
        for (const NetTrailSession& session : recorder_->flows().openSessions())
            if (std::find(pids.begin(), pids.end(), session.pid) == pids.end()) pids.push_back(session.pid);
        // Without processes there is nothing to compare, and no coverage is given to the recorder.
        if (pids.empty()) return;
        // Holds address and port as one text, which has to have the same form as the peers from
        // publicPeers or nothing would match.
        std::set<std::string> seen;
        // Taken before the processes are read, so a connection opened in between counts in the
        // total but not as covered.
        for (const NtsEvent& open : flows_.snapshot(snapshotRoom))
            if (std::optional<NetAddress> address = NetTrailLookups::eventAddress(open))
                seen.insert(address->description() + ":" + std::to_string(open.port));
        if (pids.size() > coveragePids) pids.resize(coveragePids);
        // The thread owns its two lists and returns to the queue with two numbers, so it does not
        // touch the recorder while flows are being recorded.
        std::thread([this, pids = std::move(pids), seen = std::move(seen)] {
            std::size_t total = 0, covered = 0;
            for (std::int32_t pid : pids) {
                for (const std::string& peer : NetTrailLookups::publicPeers(pid)) {
                    ++total;
                    // The set gives 0 or 1 for each peer: four peers of which three were seen make
                    // total 4 and covered 3.
                    covered += seen.count(peer);
                }
            }
            queue_.async([this, total, covered] { recorder_->coverage(total, covered); });
        }).detach();
    }

    // Runs on its own thread, since read() blocks. It passes parsed commands to the queue and ends
    // the process when the input ends.
    void readCommands() {
        // Kept outside the loop so that a command split across two reads can be put together.
        NetTrailLines lines(NetTrailLines::commandLimit);
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // End of input means the application closed the pipe or is gone; a read error is
            // treated the same way.
            if (n <= 0) break;
            lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)), [this](std::string_view text) {
                // A line that does not parse is skipped. The command is copied into the work
                // because that may run after this callback has returned.
                if (std::optional<NetTrailCommand> command = NetTrailCommand::parse(text))
                    queue_.async([this, command = *command] {
                        recorder_->command(command);
                        // The application's own request for a self-test is checked like the others.
                        if (command.kind == NetTrailCommand::Kind::selfTest) checkSelfTestWhenDue();
                    });
            });
        }
        // Waits its turn behind the commands already queued, and leaves after the save is
        // complete.
        queue_.sync([this] { finalSave(); });
        leave(0);
    }

    // Runs on the queue from both endings, so no flow event is being recorded during the save.
    void finalSave() {
        recorder_->save(true);
        flows_.stop();
    }

    void stopOnSignal() {
        // Saves first, then restores the default action and raises the signal again, so the parent
        // sees a process ended by SIGTERM and not an ordinary exit.
        finalSave();
        ::signal(SIGTERM, SIG_DFL);
        ::raise(SIGTERM);
        leave(128 + SIGTERM);  // not reached: the signal ends the process
    }

    const std::string tool_;
    const Date startedAt_;
    // Members are built in the order they are declared: config_ and readers_ have to stay above
    // attribution_, which is made from them.
    const VantorConfig config_;
    NetTrailAttribution::Readers readers_;
    NetTrailAttribution attribution_;
    NetTrailTitles titles_;
    // A pointer because the recorder is made at the end of the constructor, when its setup is
    // complete.
    std::unique_ptr<NetTrailRecorder> recorder_;
    FlowStatistics flows_;
    SerialQueue queue_{"nettrail"};
    std::unique_ptr<CaughtSignal::Source> terminate_;
    // Keeps the timers alive after the statements in run() that made them.
    std::vector<std::unique_ptr<RepeatingTimer>> timers_;
};

}  // namespace

// Does not return. The parent is checked before anything is written to standard output or to the
// health file, so a refused start leaves just its message on standard error.
void runNetTrailCollector(const CommandLine& line) {
    if (!parentChecked(ownProgramPath(line))) {
        std::fputs(notChildRefusal, stderr);
        leave(5);
    }
    NetTrailHealth health;
    health.privcheck = FlowStatistics::privcheck();
    health.macBuild = NetTrailHealth::currentMacBuild();
    std::string error;
    bool loaded = false;
    {
        // A separate object for the trial, gone before the Collector makes its own. The loading is
        // tried when the privilege check gave 0; otherwise `error` stays empty and the check's
        // number is reported below.
        FlowStatistics probe;
        loaded = health.privcheck == 0 && probe.load(&error);
    }
    if (health.privcheck != 0 || !loaded) {
        health.collector = health.names = health.attribution = NetTrailHealth::State::unavailable;
        health.detail = {health.privcheck != 0 ? "sock_diag = " + std::to_string(health.privcheck) : error};
        // Told to the application and also written to the health file, so the reason can still be
        // read after this process has ended.
        emit({NetTrailMessage::Kind::health, health, {}, {}});
        NetTrailFiles::write(health, NetTrailFiles::health());
        leave(3);
    }
    // The collector lives until the process ends; it is never destroyed.
    (new Collector(line, std::move(health)))->run();
}

}  // namespace tavvan
