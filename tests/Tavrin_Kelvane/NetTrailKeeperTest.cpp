/*
 * Runs NetTrailKeeper against real child processes: each test writes a small shell script as the
 * collector, switches the keeper on, and pumps the event loop until the exit, output or restart it
 * waits for has been seen. KeeperFixture ties this together, since its option callbacks supply the
 * script path and a hand-moved clock and record notices, pushes and log entries. The script has to
 * be written before the keeper is switched on, because switching on launches it. Settings and
 * trail files go through NetTrailSettings and NetTrailFiles on disk, so tests also check what was
 * saved. The line cutter and the preview modes are tested without a collector process.
 */
#include "EventLoop.hpp"
#include "StandardErrorCapture.hpp"
#include "Tavrin_Kelvane/NetTrail/CollectorChild.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "TestFolder.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailText.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace netTrailKeeperTest {
namespace {

namespace fs = std::filesystem;

// Only the collector state is set; the other health fields keep their defaults. The result has no
// line end of its own, so callers add one or let the script's echo do it. Scripts put it between
// single quotes, which works as long as the text holds none.
std::string healthLine(NetTrailHealth::State collector) {
    NetTrailMessage message;
    message.type = NetTrailMessage::Kind::health;
    NetTrailHealth health;
    health.collector = collector;
    message.health = health;
    return message.line();
}

// A file that does not exist yet reads as an empty string, so a test can poll for output the
// script has still to write.
std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool processGone(pid_t pid) {
    // A reaped child has no /proc entry; a zombie would still have one.
    return !fs::exists("/proc/" + std::to_string(pid));
}

struct Notice {
    QString title, body, identifier;
};

// A keeper on a fake collector (a shell script the test writes), with its clock, notices,
// pushes and action log recorded.
class KeeperFixture {
public:
    // The callbacks capture `this`, so the fixture has to stay at the address where it was built.
    // Program path and clock are looked up at each call, which lets a test write the script or
    // move the time after construction.
    KeeperFixture() {
        options.collector = [this]() -> std::optional<fs::path> { return program; };
        options.monotonic = [this] { return clock; };
        options.notify = [this](const QString& title, const QString& body, const QString& identifier) {
            notices.push_back({title, body, identifier});
        };
        options.push = [this](const NetTrailAlert& alert) { pushed.push_back(alert); };
        options.log = [this](const VantorStore::Action& action) { actions.push_back(action); };
        // The language is pinned so that notices can be compared with literal Russian texts.
        options.language = [] { return std::string("ru"); };
    }

    // The fake collector: `body` runs under /bin/sh; every start appends its pid to `starts`
    // and writes its arguments to `arguments`.
    void collector(const std::string& body) {
        program = folder / "tavvan";
        // `$$` is the shell's own pid, and a body that uses `exec` keeps it. `starts` is appended
        // to and so counts launches, while `arguments` is overwritten and holds the latest launch.
        // The temporary stream closes at the end of the statement; Linux refuses to execute a file
        // that is still open for writing.
        std::ofstream(program) << "#!/bin/sh\necho $$ >> '" << (folder / "starts").string() << "'\necho \"$0|$*\" > '"
                               << (folder / "arguments").string() << "'\n"
                               << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    // One pid per launch, oldest first; empty when no script has run yet.
    std::vector<std::string> starts() const {
        std::istringstream in(fileText(folder / "starts"));
        std::vector<std::string> pids;
        for (std::string pid; in >> pid;) pids.push_back(pid);
        return pids;
    }

    // Options such as `backoff` are to be set before this call. A second call builds the new
    // keeper before the old one is destroyed, so for a moment both exist.
    NetTrailKeeper& make() {
        keeper = std::make_unique<NetTrailKeeper>(options);
        return *keeper;
    }
    // Builds a new keeper each time, so a test calls it once and then works with the returned
    // reference.
    NetTrailKeeper& switchedOn() {
        make().setEnabled(true);
        return *keeper;
    }
    // Joins kind and detail into one comparable string: kind "nettrail_crash" with detail "exit 1"
    // gives "nettrail_crash: exit 1", and an empty detail gives the bare kind.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& a : actions) out.push_back(a.kind + (a.detail.empty() ? "" : ": " + a.detail));
        return out;
    }
    // Matches a whole entry, so "nettrail_crash" alone does not find "nettrail_crash: exit 1".
    bool logged(const std::string& line) const {
        const std::vector<std::string> all = kinds();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    TestFolder folder;
    fs::path program;
    // Monotonic seconds, moved by the tests alone; real time spent in the event loop does not
    // count towards a stall or the notice interval.
    double clock = 1000;
    NetTrailKeeper::Options options;
    std::vector<Notice> notices;
    std::vector<NetTrailAlert> pushed;
    std::vector<VantorStore::Action> actions;
    // Declared last so that it is destroyed first: the keeper's end may still call back into the
    // vectors and the clock above, and its collector may still write to the folder.
    std::unique_ptr<NetTrailKeeper> keeper;
};

TEST(NetTrailKeeper, RunsOneCollectorAndStartsItAgainAtOnceAfterAKillFromOutside) {
    KeeperFixture f;
    // With `exec`, cat takes over the shell's process, so a signal to collectorPid() reaches cat
    // itself and no child is left behind. It ends when its input closes.
    f.collector("exec cat >/dev/null");
    NetTrailKeeper& keeper = f.switchedOn();
    ASSERT_TRUE(keeper.running());
    const pid_t first = keeper.collectorPid();
    ASSERT_GT(first, 0);
    // The script writes this file some time after the launch, hence the wait. The expected text is
    // the program path, a bar and the single argument `nettrail`.
    ASSERT_TRUE(pumpUntil([&] { return fileText(f.folder / "arguments") == f.program.string() + "|nettrail\n"; }))
        << fileText(f.folder / "arguments");
    EXPECT_TRUE(NetTrailSettings::load().enabled);
    EXPECT_TRUE(f.logged("nettrail_on"));

    ::kill(first, SIGKILL);
    // The pid may be 0 between the exit and the new launch, so a differing pid alone would not
    // prove a restart.
    ASSERT_TRUE(pumpUntil([&] { return keeper.collectorPid() != 0 && keeper.collectorPid() != first; }));
    EXPECT_TRUE(processGone(first));
    EXPECT_TRUE(f.logged("nettrail_killed: signal 9"));
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].title, "Сетевой след");
    EXPECT_EQ(f.notices[0].body, "Сборщик сетевого следа был остановлен извне и запущен снова.");
    EXPECT_TRUE(f.notices[0].identifier.startsWith("nettrail-"));
    // The prefix "nettrail-" takes 9 characters, which leaves 8 for the part that follows it.
    EXPECT_EQ(f.notices[0].identifier.size(), 17);
    // An outside kill does not use up any of the tries that crashes are allowed.
    EXPECT_EQ(keeper.crashes(), 0);

    // Within 1800 s the next outside kill is logged, and the owner is not told again.
    const pid_t second = keeper.collectorPid();
    f.clock += 1799;
    ::kill(second, SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return keeper.collectorPid() != 0 && keeper.collectorPid() != second; }));
    EXPECT_TRUE(f.logged("nettrail_killed: signal 15"));
    EXPECT_EQ(f.notices.size(), 1u);
    // The clock is now 1799 + 2 = 1801 s past the first notice but only 2 s past the second kill.
    // The owner is told again, so the interval runs from the last notice shown and not from the
    // last kill.
    f.clock += 2;
    const pid_t third = keeper.collectorPid();
    ::kill(third, SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return keeper.collectorPid() != 0 && keeper.collectorPid() != third; }));
    EXPECT_EQ(f.notices.size(), 2u);
}

TEST(NetTrailKeeper, HowTheCollectorEndedDecidesWhatFollows) {
    struct Case {
        std::string body;
        std::optional<double> restart;   // the restart pending afterwards
        std::string logged;              // "" : nothing logged by the exit
        std::vector<std::string> detail;  // the health detail afterwards, when set
    };
    // Exit codes 5 and 3 end the collector with no restart and no log entry. Any other end listed
    // here, even exit 0, is a crash with a restart pending after 60 s. The last three scripts
    // signal themselves; SIGSEGV, SIGABRT and SIGBUS count as crashes, unlike the SIGKILL and
    // SIGTERM of the test above, which count as kills from outside.
    const std::vector<Case> cases = {
        {"exit 5", std::nullopt, "", {"the collector refused this app as its parent (signature)"}},
        {"exit 3", std::nullopt, "", {}},
        {"exit 0", 60, "nettrail_crash: exit 0", {}},
        {"exit 1", 60, "nettrail_crash: exit 1", {}},
        {"kill -SEGV $$", 60, "nettrail_crash: signal 11", {}},
        {"kill -ABRT $$", 60, "nettrail_crash: signal 6", {}},
        {"kill -BUS $$", 60, "nettrail_crash: signal 7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        KeeperFixture f;
        f.collector(c.body);
        NetTrailKeeper& keeper = f.switchedOn();
        ASSERT_TRUE(pumpUntil([&] { return !keeper.running(); }));
        pumpQueued();
        // Compares optionals: an empty one equals only another empty one, so a restart pending
        // where none is expected fails here too.
        EXPECT_EQ(keeper.pendingRestart(), c.restart);
        EXPECT_EQ(keeper.collectorPid(), 0);
        // The 60 s restart is pending and has not run, so the script was started once.
        EXPECT_EQ(f.starts().size(), 1u);
        if (!c.logged.empty()) {
            EXPECT_EQ(f.kinds().back(), c.logged);
        } else {
            // For the silent exits the whole log is compared, so an extra entry of any kind fails.
            EXPECT_EQ(f.kinds(), std::vector<std::string>{"nettrail_on"});
        }
        // An empty `detail` in the table means the health record is not checked, not that it
        // should be absent.
        if (!c.detail.empty()) {
            ASSERT_TRUE(keeper.health());
            EXPECT_EQ(keeper.health()->collector, NetTrailHealth::State::unavailable);
            EXPECT_EQ(keeper.health()->detail, c.detail);
        }
        EXPECT_TRUE(f.notices.empty());
    }
}

TEST(NetTrailKeeper, AProgramThatCannotStartLeavesTheCollectorUnavailableWithTheReason) {
    KeeperFixture f;
    // The parent folder is never created, so the launch fails with ENOENT. The checks follow
    // without pumping the loop: the failure has to be known by the time setEnabled() returns.
    f.program = f.folder / "missing" / "tavvan";
    NetTrailKeeper& keeper = f.switchedOn();
    EXPECT_FALSE(keeper.running());
    ASSERT_TRUE(keeper.health());
    EXPECT_EQ(keeper.health()->collector, NetTrailHealth::State::unavailable);
    EXPECT_EQ(keeper.health()->detail,
              std::vector<std::string>{"the collector could not start: No such file or directory"});
    // A program that cannot start is not retried on a timer, unlike one that starts and crashes.
    EXPECT_FALSE(keeper.pendingRestart());
}

TEST(NetTrailKeeper, TheFourthCrashInARowLeavesItStoppedAndAHealthyReportOrASwitchOnStartsTheCountAgain) {
    KeeperFixture f;
    // Three delays allow three restarts: crash 1 waits 0.01 s, crash 2 waits 0.02 s, crash 3 waits
    // 0.03 s, and crash 4 finds no delay left. That makes four launches in all.
    f.options.backoff = {0.01, 0.02, 0.03};
    f.collector("exit 1");
    NetTrailKeeper& keeper = f.switchedOn();
    ASSERT_TRUE(pumpUntil([&] { return keeper.crashes() == 4; }));
    pumpQueued();
    EXPECT_FALSE(keeper.pendingRestart());
    EXPECT_FALSE(keeper.running());
    EXPECT_EQ(f.starts().size(), 4u);

    // Switched off and on: four more tries.
    keeper.setEnabled(false);
    keeper.setEnabled(true);
    // The count is back at 0 as soon as the switch is on again, before the new collector has had
    // time to exit. Four more launches then bring the total from 4 to 8.
    EXPECT_EQ(keeper.crashes(), 0);
    ASSERT_TRUE(pumpUntil([&] { return keeper.crashes() == 4; }));
    pumpQueued();
    EXPECT_EQ(f.starts().size(), 8u);
    EXPECT_FALSE(keeper.pendingRestart());

    // A collector that says it is well before each crash is never given up.
    KeeperFixture g;
    g.options.backoff = {0.01, 0.02, 0.03};
    // The pause keeps the health line and the exit apart, so the report can be handled while the
    // collector still runs.
    g.collector("echo '" + healthLine(NetTrailHealth::State::ok) + "'; sleep 0.1; exit 1");
    NetTrailKeeper& healthy = g.switchedOn();
    int most = 0;
    // The highest count is sampled at each poll. Six launches are more than the four that an
    // unbroken row of crashes would get, so reaching them shows that the count was reset on the
    // way.
    ASSERT_TRUE(pumpUntil([&] {
        most = std::max(most, healthy.crashes());
        return g.starts().size() >= 6;
    }));
    // Each report takes the count back to 0 and the crash after it raises it to 1, so 2 is never
    // reached.
    EXPECT_EQ(most, 1);
    // Stops the endless cycle of crash and restart before the fixture goes.
    healthy.setEnabled(false);
}

TEST(NetTrailKeeper, AStallIsCountedOnTheMonotonicClockFromTheLaunchAndTheLastHealthLine) {
    KeeperFixture f;
    // The collector answers each command with a health line.
    f.collector("while read line; do echo '" + healthLine(NetTrailHealth::State::ok) + "'; done");
    NetTrailKeeper& keeper = f.switchedOn();
    const pid_t first = keeper.collectorPid();
    // An old health.json does not count: only what this run said and when it started.
    NetTrailHealth old;
    old.updated = Clock::fromSecondsSince1970(1000);
    NetTrailFiles::write(old, NetTrailFiles::health());

    // The clock stands at 1300, exactly 300 s after the launch at 1000. The limit itself is still
    // allowed.
    f.clock += 300;
    keeper.refresh();
    pumpQueued();
    EXPECT_EQ(keeper.collectorPid(), first);

    // At 1400 the launch is 400 s old. The command makes the script answer, and the time of that
    // answer becomes the new starting point for the stall.
    f.clock += 100;
    keeper.send(NetTrailCommand::of(NetTrailCommand::Kind::reload));
    ASSERT_TRUE(pumpUntil([&] { return keeper.health() && keeper.health()->collector == NetTrailHealth::State::ok; }));
    f.clock += 250;  // 650 s since the launch, 250 s since the health line
    keeper.refresh();
    pumpQueued();
    EXPECT_EQ(keeper.collectorPid(), first);

    // The clock is now 1701, which is 301 s after the health line at 1400: the first value past
    // the limit.
    f.clock += 51;
    keeper.refresh();
    ASSERT_TRUE(pumpUntil([&] { return keeper.collectorPid() != 0 && keeper.collectorPid() != first; }));
    EXPECT_TRUE(processGone(first));
    EXPECT_TRUE(f.logged("nettrail_stalled: no health for 5 min"));
    // The keeper ends the stalled collector itself, so this end must not be taken for an outside
    // kill, which would notify the owner, nor for a crash, which would use up a try.
    EXPECT_FALSE(f.logged("nettrail_killed: signal 9"));
    EXPECT_TRUE(f.notices.empty());
    EXPECT_EQ(keeper.crashes(), 0);
}

TEST(NetTrailKeeper, CommandsReachTheCollectorAndNeverBlockOrKillTheApplication) {
    KeeperFixture f;
    const fs::path heard = f.folder / "heard";
    f.collector("while read line; do echo \"$line\" >> '" + heard.string() + "'; done");
    {
        NetTrailKeeper& keeper = f.make();
        keeper.send(NetTrailCommand::expecting("Hetzner Online"));  // stopped: nothing written
        EXPECT_FALSE(fs::exists(heard));
        keeper.setEnabled(true);
        keeper.send(NetTrailCommand::expecting("Hetzner Online"));
        keeper.send(NetTrailCommand::of(NetTrailCommand::Kind::restartLearning));
        // The expected text holds one `expect` line, though two were sent: the one sent while
        // stopped was not kept for later. It also shows that commands arrive in order, one to a
        // line.
        ASSERT_TRUE(pumpUntil([&] { return fileText(heard) == "expect Hetzner Online\nrestart-learning\n"; }))
            << fileText(heard);
    }

    // One that never reads: the pipe fills, later commands are dropped and said, and its
    // end afterwards raises no SIGPIPE here.
    KeeperFixture g;
    g.collector("exec sleep 600 </dev/null");
    NetTrailKeeper& deaf = g.switchedOn();
    // Has to exist before the commands are sent, since it is where the message about dropped ones
    // is read from.
    StandardErrorCapture errors;
    // Each command is "expect " plus 100 letters and a line end, 108 bytes, so 1000 of them come
    // to 108,000 bytes. A Linux pipe holds 65,536 by default, so they cannot all fit, and a
    // blocking write would hang the test here.
    for (int i = 0; i < 1000; ++i) deaf.send(NetTrailCommand::expecting(std::string(100, 'x')));
    EXPECT_NE(errors.text().find("dropped: expect xxx"), std::string::npos);
    const pid_t pid = deaf.collectorPid();
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return deaf.collectorPid() != 0 && deaf.collectorPid() != pid; }));
    // Goes to the replacement collector, which shows that the keeper still sends after the old
    // pipe broke.
    deaf.send(NetTrailCommand::of(NetTrailCommand::Kind::selfTest));
    deaf.setEnabled(false);
}

TEST(NetTrailKeeper, CollectorsDoNotHoldEachOthersPipes) {
    KeeperFixture f;
    f.collector("exec cat");
    KeeperFixture g;
    g.collector("exec cat");
    NetTrailKeeper& one = f.switchedOn();
    NetTrailKeeper& two = g.switchedOn();
    // Each holds two pipes, its own standard input and output, and none of the other's.
    std::map<pid_t, std::map<std::string, std::string>> pipes;
    for (pid_t pid : {one.collectorPid(), two.collectorPid()}) {
        // Until the script has reached `exec cat`, the process is still a shell with descriptors
        // of its own, so the listing waits for the name to change. The comm file ends with a line
        // break.
        ASSERT_TRUE(pumpUntil([&] { return fileText("/proc/" + std::to_string(pid) + "/comm") == "cat\n"; }));
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
            // A descriptor may close between the listing and this read. With the error code the
            // call then returns an empty path instead of throwing, and the prefix test passes it
            // over.
            std::error_code gone;
            const std::string target = fs::read_symlink(fd.path(), gone).string();
            if (target.starts_with("pipe:")) pipes[pid][fd.path().filename().string()] = target;
        }
        EXPECT_EQ(pipes[pid].size(), 2u) << pid;
        EXPECT_TRUE(pipes[pid].count("0") && pipes[pid].count("1")) << pid;
    }
    // Both ends of a pipe show the same "pipe:[number]" target. An equal target in both processes
    // would mean that one inherited the other's pipe; a write end held that way keeps the reader
    // from seeing the end of its input.
    for (const auto& [fd, target] : pipes[one.collectorPid()]) {
        for (const auto& [otherFd, otherTarget] : pipes[two.collectorPid()]) EXPECT_NE(target, otherTarget);
    }
    // Each one ends when its own pipe closes, whatever the other holds.
    const pid_t pid = one.collectorPid();
    one.setEnabled(false);
    ASSERT_TRUE(pumpUntil([&] { return processGone(pid); }, 10));
    EXPECT_TRUE(two.running());
}

TEST(NetTrailKeeper, DeletingWhileRunningRemovesTheFolderAgainOnceTheOldCollectorHasExited) {
    KeeperFixture f;
    const fs::path last = NetTrailFiles::directory() / "last-words";
    // On the end of its commands the collector writes its last file and exits.
    f.collector("cat >/dev/null; sleep 0.3; mkdir -p '" + NetTrailFiles::directory().string() + "'; touch '" +
                last.string() + "'; exit 0");
    // The script has three stages: cat waits until the keeper closes its input, the 0.3 s pause
    // leaves time to look at the folder while it is gone, and then mkdir and touch bring it back.
    NetTrailKeeper& keeper = f.switchedOn();
    const pid_t pid = keeper.collectorPid();
    ASSERT_TRUE(fs::exists(NetTrailSettings::url()));
    keeper.deleteTrail();
    // Removed at once, while the old collector is still in its pause. What it writes afterwards
    // has to be removed by a second pass when it exits, which the check after the wait proves.
    EXPECT_FALSE(fs::exists(NetTrailFiles::directory()));
    EXPECT_FALSE(keeper.settings().enabled);
    EXPECT_FALSE(keeper.settings().enabledAt);
    EXPECT_FALSE(keeper.health());
    EXPECT_TRUE(f.logged("nettrail_deleted"));
    ASSERT_TRUE(pumpUntil([&] { return processGone(pid); }));
    pumpQueued();
    EXPECT_FALSE(fs::exists(NetTrailFiles::directory()));
    // An exit that the keeper asked for is not a crash, although exit 0 on its own is logged as
    // one.
    EXPECT_FALSE(f.logged("nettrail_crash: exit 0"));

    // Switched on again before an old collector's exit: its late files stay.
    keeper.setNotifyMac(false);
    keeper.setEnabled(true);
    const pid_t second = keeper.collectorPid();
    keeper.deleteTrail();
    // Switching on here saves new settings in the folder while the old collector is still alive. A
    // second removal at its exit would erase them, so it must not happen now.
    keeper.setEnabled(true);
    // Notices were turned off before the deletion; with the settings deleted they are back at
    // their default, on.
    EXPECT_TRUE(keeper.settings().notifyMac);
    EXPECT_TRUE(f.logged("nettrail_on"));
    ASSERT_TRUE(pumpUntil([&] { return processGone(second); }));
    pumpQueued();
    // The new collector is still waiting for its input to end, so this file can only come from the
    // old one.
    EXPECT_TRUE(fs::exists(last));
    EXPECT_TRUE(NetTrailSettings::load().enabled);
}

TEST(NetTrailKeeper, MessagesBecomeStateNoticesPushesAndLogEntries) {
    NetTrailAlert alert{Clock::fromSecondsSince1970(1'760'000'000), "claude-100-7", "claude", "Hetzner Online", 24940, std::nullopt};
    NetTrailMessage alertMessage;
    alertMessage.type = NetTrailMessage::Kind::alert;
    alertMessage.alert = alert;
    NetTrailMessage tampered;
    tampered.type = NetTrailMessage::Kind::tampered;
    // Garbage, an unknown line and a line longer than the reader takes are passed over.
    const std::string lines = "not json\n{\"type\":\"nothing\"}\n" + std::string(CollectorChild::lineLimit + 10, 'a') +
                              "\n" + alertMessage.line() + "\n" + tampered.line() + "\n" +
                              healthLine(NetTrailHealth::State::degraded) + "\n";
    for (bool notifyMac : {true, false}) {
        SCOPED_TRACE(notifyMac);
        KeeperFixture f;
        const fs::path out = f.folder / "lines";
        // The file is written once per pass and printed by the script, which spares the script
        // from quoting the JSON.
        std::ofstream(out) << lines;
        // After printing, the collector stays alive on `cat`. If it exited, a crash entry and a
        // restart would follow and the same lines would be sent again.
        f.collector("cat '" + out.string() + "'; exec cat >/dev/null");
        NetTrailKeeper& keeper = f.make();
        // Set before the collector starts, so that the first alert already meets the chosen
        // setting.
        keeper.setNotifyMac(notifyMac);
        keeper.setEnabled(true);
        // The health line is the last of the lines, so once it has taken effect the ones before it
        // have been handled and the rest can be checked without waiting.
        ASSERT_TRUE(pumpUntil([&] { return keeper.health() && keeper.health()->collector == NetTrailHealth::State::degraded; }));
        EXPECT_TRUE(f.logged("nettrail_tampered"));
        // The alert is pushed in both passes: `notifyMac` governs notices on this computer, not
        // pushes to devices.
        ASSERT_EQ(f.pushed, std::vector<NetTrailAlert>{alert});
        const auto [title, body] = NetTrailText::alert(alert, "ru");
        std::vector<QString> bodies;
        for (const Notice& n : f.notices) bodies.push_back(n.body);
        const QString tamperBody =
            "Список знакомых владельцев сети изменили не через Kelvane. Он собран заново из дневных записей.";
        if (notifyMac) {
            ASSERT_EQ(f.notices.size(), 2u);
            EXPECT_EQ(f.notices[0].title, QString::fromStdString(title));
            EXPECT_EQ(f.notices[0].body, QString::fromStdString(body));
        } else {
            // With notices off the alert's notice is held back, but the one about tampering still
            // goes out.
            ASSERT_EQ(f.notices.size(), 1u);
        }
        EXPECT_EQ(f.notices.back().body, tamperBody);
        // The alert made the keeper read the day: an empty one for today.
        ASSERT_TRUE(keeper.day());
        EXPECT_EQ(keeper.day()->date, NetTrailFiles::dayString(Clock::now()));
    }
}

TEST(NetTrailKeeper, QuittingLetsTheCollectorSaveAndExitAndLeavesNoneRunning) {
    struct Case {
        std::string body;
        std::string why;
    };
    // One that ends on the end of its commands, and one that needs the SIGTERM.
    for (const Case& c : {Case{"cat >/dev/null; exit 0", "exits on its own"},
                          Case{"trap 'exit 0' TERM; while :; do sleep 0.05; done </dev/null", "needs SIGTERM"}}) {
        // The second script never reads its commands, so closing the pipe does not end it; its
        // trap turns SIGTERM into exit 0. The shell runs a trap once the current command has
        // finished, so the short sleep keeps the answer quick.
        SCOPED_TRACE(c.why);
        KeeperFixture f;
        f.collector(c.body);
        const pid_t pid = f.switchedOn().collectorPid();
        // The checks follow without pumping the loop, so the destructor itself has to wait until
        // the collector has exited and been reaped.
        f.keeper.reset();
        EXPECT_TRUE(processGone(pid));
        EXPECT_FALSE(f.logged("nettrail_crash: exit 0"));
    }
}

TEST(CollectorChild, LinesAreCutAcrossReadsAndOverlongOnesDropped) {
    // `pending` is the unfinished tail that cutLines() should have kept after the last read.
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> lines;
        std::string pending;
    };
    // Exactly at the limit, the longest line still accepted; one more character makes it overlong.
    const std::string big(CollectorChild::lineLimit, 'b');
    // In the first case "one\ntw" gives "one" and keeps "tw"; "o\nthr" completes "two" and keeps
    // "thr". In the fourth, `big` alone is still within the limit and the "b" of the next read
    // takes it over, so the whole line is dropped. In the last, the line is overlong in its first
    // read, and "still" is dropped with it because it comes before the line end.
    const std::vector<Case> cases = {
        {{"one\ntw", "o\nthr"}, {"one", "two"}, "thr"},
        {{"\n\n"}, {"", ""}, ""},
        {{big + "\nnext\n"}, {big, "next"}, ""},
        {{big, "b\nnext\n"}, {"next"}, ""},
        {{big + "c", "still\nafter\n"}, {"after"}, ""},
    };
    for (const Case& c : cases) {
        // Both variables carry the state from one read to the next, so they live outside the loop
        // over reads: `pending` holds the start of a line, `skipping` says that the rest of an
        // overlong line is still to be passed over.
        std::string pending;
        bool skipping = false;
        std::vector<std::string> lines;
        for (const std::string& read : c.reads) {
            for (std::string& line : CollectorChild::cutLines(pending, skipping, read)) lines.push_back(std::move(line));
        }
        EXPECT_EQ(lines.size(), c.lines.size());
        // EXPECT_TRUE keeps a failure short; EXPECT_EQ would print the lines, some of them
        // `lineLimit` characters long.
        EXPECT_TRUE(lines == c.lines);
        EXPECT_EQ(pending, c.pending);
    }
}

}  // namespace
}  // namespace netTrailKeeperTest

namespace netTrailKeeperPreviewTest {
namespace {

TEST(NetTrailKeeperPreview, TheThreeModesShowOffLearningAndAlertsWithoutReadingTheDisk) {
    // The disk says the trail is on. Mode 0 has to show it off all the same, which would fail if
    // preview read the stored settings.
    NetTrailSettings stored;
    stored.enabled = true;
    stored.save();
    const Date now = Clock::fromSecondsSince1970(1'780'000'000);
    struct Case {
        int mode;
        bool enabled;
        double sinceSeconds;
        bool day;
        std::size_t alerts;
    };
    // 259,200 s are three days and 18,000 s are five hours, so mode 1 shows a trail still within
    // its first day and mode 2 one well past it.
    for (const Case& c : {Case{0, false, 259'200, false, 0}, Case{1, true, 18'000, true, 0},
                          Case{2, true, 259'200, true, 2}}) {
        SCOPED_TRACE(c.mode);
        NetTrailKeeper::Options options;
        options.now = [now] { return now; };
        // A program that exists, so launch() would have something to start if preview did not hold
        // it back.
        options.collector = [] { return std::optional<std::filesystem::path>("/bin/false"); };
        NetTrailKeeper keeper(options);
        keeper.preview(c.mode);
        keeper.refresh();  // reads nothing in preview
        keeper.launch();   // and starts nothing
        EXPECT_FALSE(keeper.running());
        EXPECT_EQ(keeper.settings().enabled, c.enabled);
        // The start date is set in mode 0 too, although the trail is shown as off there.
        EXPECT_EQ(keeper.settings().enabledAt, Clock::fromSecondsSince1970(1'780'000'000 - c.sinceSeconds));
        EXPECT_EQ(keeper.health().has_value(), c.mode != 0);
        ASSERT_EQ(keeper.day().has_value(), c.day);
        ASSERT_TRUE(keeper.known());
        EXPECT_EQ(keeper.known()->learningSince, *keeper.settings().enabledAt);
        // Mode 0 has no day, so the rest would read an empty optional.
        if (!c.day) continue;
        const NetTrailDay& day = *keeper.day();
        EXPECT_EQ(day.date, NetTrailFiles::dayString(now));
        EXPECT_EQ(day.alerts.size(), c.alerts);
        ASSERT_EQ(day.sessions.size(), 2u);
        std::map<std::string, std::size_t> destinations;
        std::size_t newOwners = 0;
        for (const auto& [key, session] : day.sessions) {
            // Keyed by agent, which works because the two sessions belong to different agents; a
            // second session of the same agent would overwrite the first count.
            destinations[session.session.agent] = session.entries.size();
            // The flag is optional, and an unset one counts as not new.
            for (const auto& [name, entry] : session.entries) newOwners += entry.newOwner.value_or(false) ? 1 : 0;
        }
        EXPECT_EQ(destinations, (std::map<std::string, std::size_t>{{"claude", 5}, {"codex", 3}}));
        // Each alert shown has one entry marked as a new owner, so the list of alerts and the
        // table agree.
        EXPECT_EQ(newOwners, c.alerts);
        EXPECT_EQ(day.other, (NetTrailTotals{2210, 610'000'000, 48'000'000}));
        if (c.alerts) {
            EXPECT_EQ(day.alerts[0].owner, "Hetzner Online");
            EXPECT_EQ(day.alerts[0].asn, 24940u);
            EXPECT_EQ(day.alerts[1].owner, "OVH");
            EXPECT_EQ(day.alerts[1].asn, 16276u);
        }
    }
}

}  // namespace
}  // namespace netTrailKeeperPreviewTest
