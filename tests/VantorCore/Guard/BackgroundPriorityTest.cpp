/*
 * Demotes processes into cgroup leaves of their own and takes them back, first on a tree of plain
 * files and then on the kernel's hierarchy where this machine allows it. FakeCgroups supplies the
 * folders, the sleeping children and a BackgroundPriority bound to both; a child has to be made
 * before it is demoted, because that also lays out its leaf. The tests act through demote,
 * placeInLeaf and restore, then read back the cgroup files and the record of origins. A plain file
 * keeps each write as a further line where the kernel would apply it, so many expected texts are
 * histories of writes, not current values.
 */
#include "VantorCore/Guard/BackgroundPriority.hpp"

#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Platform/UserScope.hpp"
#include "Platform/ProgramPath.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Guard/GuardActions.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <fstream>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace backgroundPriorityTest {

namespace {

namespace fs = std::filesystem;

// The cgroup the fake proc tree names for each child, and so the origin that a restore has to lead
// back to.
constexpr const char* terminal = "/user.slice/term.scope";
// What the fake service manager answers; the leaves lie directly under it, as "/p" and the pid,
// for example /user.slice/guard.scope/p123.
constexpr const char* scope = "/user.slice/guard.scope";

// Replaces the whole text, unlike the writes of the code under test, which add up. The tests use
// it to set a file to the state the kernel would show at that moment.
void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A missing file reads as "<missing>", so an expected "" means that the file is there and nothing
// was written to it.
std::string lines(const fs::path& file) { return Files::read(file).value_or("<missing>"); }

// A cgroup v2 tree laid out like the kernel's, a proc tree that tells each process's
// cgroup, and a service manager that makes the guard's scope.
class FakeCgroups {
public:
    FakeCgroups() {
        // This file is what makes the folder count as cgroup v2: once a test removes it, demote
        // refuses.
        put(cgroup() / "cgroup.controllers", "cpu io memory\n");
        // Starts empty, so any pid found here later was moved back by the code under test.
        put(cgroup() / "user.slice/term.scope/cgroup.procs", "");
    }

    fs::path cgroup() const { return folder_ / "cgroup"; }
    fs::path data() const { return folder_ / "data"; }
    // The leading slash has to go: joining an absolute path with / would discard the fake folder
    // and point at the machine's own root. "/user.slice/guard.scope" becomes
    // "user.slice/guard.scope" below cgroup().
    fs::path at(const std::string& cgroupPath) const { return cgroup() / fs::path(cgroupPath).relative_path(); }

    // A process in the terminal's cgroup, with the leaf the kernel would show once made.
    pid_t process(bool cpuController = true) {
        // A live process is needed because its start ticks are read from the system; the fake
        // holds it for as long as the fake itself lives.
        children_.push_back(std::make_unique<LiveChild>([] { pauseForever(); }));
        const pid_t pid = children_.back()->pid();
        // "0::" begins the cgroup v2 line of /proc/<pid>/cgroup. The fake does not rewrite this
        // file after a move, so it goes on naming the terminal.
        put(folder_ / "proc" / std::to_string(pid) / "cgroup", std::string("0::") + terminal + "\n");
        // The leaf is filled in ahead of time because a folder made on an ordinary file system
        // gets no control files by itself.
        const fs::path leaf = at(std::string(scope) + "/p" + std::to_string(pid));
        put(leaf / "cgroup.procs", "");
        // "max" is the kernel's word for no limit, so the leaf starts without a ceiling that could
        // hold the process in it.
        put(leaf / "memory.max", "max\n");
        // The kernel shows a controller's files only where that controller is enabled; leaving
        // them out plays a leaf whose weights cannot be set.
        if (cpuController) {
            put(leaf / "cpu.weight", "");
            put(leaf / "cpu.idle", "");
            put(leaf / "io.weight", "");
        }
        return pid;
    }

    // Without an argument the scope is made by a lambda that captures this, so the fake must
    // outlive the BackgroundPriority it hands out. A test passes its own function to play a
    // service manager that fails.
    BackgroundPriority priority(std::function<std::string(pid_t)> startScope = {}) {
        if (!startScope) {
            startScope = [this](pid_t first) {
                ++scopesMade;
                put(at(scope) / "cgroup.procs", std::to_string(first) + "\n");
                // Created empty so that the controllers enabled later can be read back from it.
                put(at(scope) / "cgroup.subtree_control", "");
                return std::string(scope);
            };
        }
        return BackgroundPriority({{cgroup(), folder_ / "proc"}, data(), startScope});
    }

    // Dereferences the result unchecked, so the pid must still belong to a live process.
    static std::uint64_t ticks(pid_t pid) { return *ProcessSignals::startTicks(pid); }

    // Counts calls of the default startScope; a scope function passed in by a test is not counted.
    int scopesMade = 0;

private:
    TestFolder folder_;
    // Declared after the folder and therefore destroyed before it.
    std::vector<std::unique_ptr<LiveChild>> children_;
};

}  // namespace

TEST(BackgroundPriority, DemoteMovesIntoALeafWithLowWeightsAndRestoreMovesBack) {
    FakeCgroups fake;
    BackgroundPriority priority = fake.priority();
    const pid_t pid = fake.process();
    const std::string leaf = std::string(scope) + "/p" + std::to_string(pid);

    // The ticks go along with the pid because a pid can be reused; together they name one process.
    priority.demote(pid, FakeCgroups::ticks(pid));
    // The origin is on disk before the process moves, and stays until it is back.
    const auto record = Json::fromJson<BackgroundPriority::Origins>(lines(priority.recordFile()), Json::Form::store);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->parent, scope);
    // The entry holds all that the way back needs: the cgroup it came from, the ticks that
    // identify the process, and its leaf.
    EXPECT_EQ(record->processes.at(std::to_string(pid)),
              (BackgroundPriority::Origins::Entry{terminal, FakeCgroups::ticks(pid), leaf, true}));
    EXPECT_EQ(lines(fake.at(leaf) / "cgroup.procs"), std::to_string(pid) + "\n");
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.weight"), "1\n");
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.idle"), "1\n");
    EXPECT_EQ(lines(fake.at(leaf) / "io.weight"), "default 1\n");
    // Two lines mean two writes, one for each controller. The kernel takes the controllers of a
    // single write all together or not at all, so a refused io would otherwise cost the cpu
    // controller too.
    EXPECT_EQ(lines(fake.at(scope) / "cgroup.subtree_control"), "+cpu\n+io\n");
    EXPECT_EQ(priority.recorded(), (std::set<pid_t>{pid}));

    // Demoting it again changes nothing.
    priority.demote(pid, FakeCgroups::ticks(pid));
    EXPECT_EQ(lines(fake.at(leaf) / "cgroup.procs"), std::to_string(pid) + "\n");

    EXPECT_TRUE(priority.restore(pid));
    EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), std::to_string(pid) + "\n");
    // Both writes are visible: 1 from the demotion, then 100, the kernel's default weight. The
    // leaf is reset as well as left.
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.weight"), "1\n100\n");
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.idle"), "1\n0\n");
    // With its last process back, the record is deleted and not kept as an empty one.
    EXPECT_FALSE(Files::exists(priority.recordFile()));
    // Nothing is recorded for the pid any more, so a second restore reports false.
    EXPECT_FALSE(priority.restore(pid));
    EXPECT_EQ(fake.scopesMade, 1);
}

TEST(BackgroundPriority, OneScopeServesEveryDemotedProcess) {
    FakeCgroups fake;
    BackgroundPriority priority = fake.priority();
    const pid_t first = fake.process(), second = fake.process();
    priority.demote(first, FakeCgroups::ticks(first));
    priority.demote(second, FakeCgroups::ticks(second));
    // The service manager is asked for the first demotion alone; the second leaf goes under the
    // parent already made.
    EXPECT_EQ(fake.scopesMade, 1);
    EXPECT_EQ(priority.recorded(), (std::set<pid_t>{first, second}));
}

TEST(BackgroundPriority, RefusedDemotionsLeaveTheProcessWhereItWas) {
    {
        FakeCgroups fake;  // the cpu controller is not available in the leaf
        BackgroundPriority priority = fake.priority();
        const pid_t pid = fake.process(false);
        EXPECT_THROW(priority.demote(pid, FakeCgroups::ticks(pid)), PriorityError);
        // The file began empty, so the pid in it shows that the process had been moved into the
        // leaf and was taken out again when the weights could not be set.
        EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), std::to_string(pid) + "\n") << "moved back";
        EXPECT_FALSE(Files::exists(priority.recordFile()));
    }
    {
        FakeCgroups fake;  // the service manager makes no scope
        // The scope function throws a CgroupError, yet callers of demote see a PriorityError, the
        // one type they have to catch.
        BackgroundPriority priority =
            fake.priority([](pid_t) -> std::string { throw Cgroups::CgroupError("no user bus"); });
        const pid_t pid = fake.process();
        EXPECT_THROW(priority.demote(pid, FakeCgroups::ticks(pid)), PriorityError);
        EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), "") << "never moved";
        EXPECT_FALSE(Files::exists(priority.recordFile()));
    }
    {
        FakeCgroups fake;  // another process under the pid, no cgroup v2, pid 1, the caller
        BackgroundPriority priority = fake.priority();
        const pid_t pid = fake.process();
        // One tick more than the real start stands for a different process that had this pid
        // earlier.
        EXPECT_THROW(priority.demote(pid, FakeCgroups::ticks(pid) + 1), PriorityError);
        EXPECT_THROW(priority.demote(1, 0), PriorityError);
        EXPECT_THROW(priority.demote(::getpid(), FakeCgroups::ticks(::getpid())), PriorityError);
        // Comes last because the refusals above should happen on a valid v2 tree, for reasons of
        // their own.
        fs::remove(fake.cgroup() / "cgroup.controllers");
        EXPECT_THROW(priority.demote(pid, FakeCgroups::ticks(pid)), PriorityError);
        // These refusals come before the service manager is asked, so a hopeless demotion leaves
        // no scope behind.
        EXPECT_EQ(fake.scopesMade, 0);
    }
}

TEST(BackgroundPriority, RestoreTakesBackWhatTheProcessStartedAndKeepsALeafWithACeiling) {
    FakeCgroups fake;
    BackgroundPriority priority = fake.priority();
    const pid_t pid = fake.process(), started = fake.process(), ceiling = fake.process();
    const std::string leaf = std::string(scope) + "/p" + std::to_string(pid);
    priority.demote(pid, FakeCgroups::ticks(pid));
    // A process started by a demoted one begins in its parent's cgroup; writing both pids plays
    // that.
    put(fake.at(leaf) / "cgroup.procs", std::to_string(pid) + "\n" + std::to_string(started) + "\n");
    ASSERT_TRUE(priority.restore(pid));
    // The leaf listed pid first, but the started process moves first and the recorded process
    // last.
    EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), std::to_string(started) + "\n" + std::to_string(pid) + "\n");

    // A memory ceiling on the same leaf is another setting: the process stays in it.
    priority.demote(ceiling, FakeCgroups::ticks(ceiling));
    put(fake.at(std::string(scope) + "/p" + std::to_string(ceiling)) / "memory.max", "1073741824\n");
    // True although the process stays put: restoring means giving the priority back, and moving is
    // only a part of it when no ceiling holds the leaf.
    ASSERT_TRUE(priority.restore(ceiling));
    // The same text as before the second demotion, so the process with the ceiling was not written
    // here.
    EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), std::to_string(started) + "\n" + std::to_string(pid) + "\n");
}

TEST(BackgroundPriority, ACeilingsLeafKeepsThePriorityAndOutlastsDemotionsUntilTheCeilingGoes) {
    FakeCgroups fake;
    BackgroundPriority priority = fake.priority();
    const pid_t pid = fake.process();
    const std::uint64_t ticks = FakeCgroups::ticks(pid);
    const std::string leaf = std::string(scope) + "/p" + std::to_string(pid);
    const std::string inLeaf = std::to_string(pid) + "\n";

    priority.placeInLeaf(pid, ticks);
    // The second call must leave the leaf as it is; another move would show as a second line with
    // the pid.
    priority.placeInLeaf(pid, ticks);
    EXPECT_EQ(lines(fake.at(leaf) / "cgroup.procs"), inLeaf);
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.weight"), "");  // its priority is its own

    // Demoting it lowers the weights of the leaf it has, without moving it again.
    priority.demote(pid, ticks);
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.weight"), "1\n");
    EXPECT_EQ(lines(fake.at(leaf) / "cgroup.procs"), inLeaf);

    // While the ceiling holds, a restore gives the priority back and keeps the leaf; a
    // later demotion lowers the weights again.
    put(fake.at(leaf) / "memory.max", "1073741824\n");
    ASSERT_TRUE(priority.restore(pid));
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.weight"), "1\n100\n");
    EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), "");
    priority.demote(pid, ticks);
    // Read from the left: 1 from the first demotion, 100 from the restore under the ceiling, 1
    // from the demotion after it.
    EXPECT_EQ(lines(fake.at(leaf) / "cpu.weight"), "1\n100\n1\n");

    // The ceiling lifted, the process goes back where it came from.
    put(fake.at(leaf) / "memory.max", "max\n");
    // The origin has to have survived the earlier restore in the record, otherwise there would be
    // no way back now.
    ASSERT_TRUE(priority.restore(pid));
    EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), inLeaf);
    EXPECT_FALSE(Files::exists(priority.recordFile()));
    EXPECT_EQ(fake.scopesMade, 1);
}

TEST(BackgroundPriority, AfterACrashTheRecordAloneTakesProcessesBack) {
    FakeCgroups fake;
    const pid_t pid = fake.process(), ended = fake.process();
    {
        BackgroundPriority earlier = fake.priority();
        earlier.demote(pid, FakeCgroups::ticks(pid));
        earlier.demote(ended, FakeCgroups::ticks(ended));
    }
    ::kill(ended, SIGKILL);
    // Waits until the ticks are no longer readable, so that restoreAll finds the process ended and
    // not about to end.
    waitUntil([&] { return !ProcessSignals::startTicks(ended); });
    BackgroundPriority later = fake.priority();
    EXPECT_TRUE(later.restoreAll().empty());
    EXPECT_EQ(lines(fake.at(terminal) / "cgroup.procs"), std::to_string(pid) + "\n") << "the ended one is only forgotten";
    EXPECT_FALSE(Files::exists(later.recordFile()));
}

TEST(BackgroundPriority, RecordsThatCannotBeTrustedAreNotActedOn) {
    FakeCgroups fake;
    BackgroundPriority priority = fake.priority();
    // Three entries of which one is usable: pid 1 is never to be touched, "x" is no number, and 77
    // is kept.
    put(priority.recordFile(),
        R"({"processes":{"1":{"origin":"/","startTicks":1},"x":{"origin":"/","startTicks":1},"77":{"origin":"/","startTicks":1}}})");
    EXPECT_EQ(priority.recorded(), (std::set<pid_t>{77}));
    EXPECT_FALSE(priority.restore(1));

    put(priority.recordFile(), "{not json");
    EXPECT_TRUE(priority.recorded().empty());
    bool setAside = false;
    // Searches by prefix because the rest of the name is chosen when the unreadable record is
    // renamed.
    for (const auto& entry : fs::directory_iterator(fake.data())) {
        setAside |= entry.path().filename().string().rfind("cgroup-origins.json.bad-", 0) == 0;
    }
    EXPECT_TRUE(setAside);
}

// On this machine, as a user without privilege: demote and restore both work, or the
// demotion is refused and logged.
TEST(BackgroundPriorityLive, AsAnUnprivilegedUserBothWorkOrTheRefusalIsLogged) {
    if (!Cgroups::isV2("/sys/fs/cgroup")) {
        GTEST_SKIP() << "no writable cgroup v2 hierarchy at /sys/fs/cgroup (cgroup v1 or a container)";
    }
    TestFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    // Runs in a child because giving up root cannot be undone and would affect the tests that
    // follow. The exit code tells where it stopped: 10 changing the user, 11 the log of a refusal,
    // 12 not in the leaf, 13 the restore refused, 14 not back at the origin.
    const int status = runInChild([&] {
        // The group goes first, since after setuid the process no longer has the right to change
        // it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        // Started after the change of user, so the sleeper belongs to the same user that tries to
        // move it.
        LiveChild sleeper([] { pauseForever(); });
        const pid_t pid = sleeper.pid();
        const std::optional<std::string> before = Cgroups::of({}, pid);
        BackgroundPriority priority = BackgroundPriority({{}, folder / "data", [](pid_t first) {
            return UserScope::start(ProgramPath::find("busctl"), "tavrin-test-" + std::to_string(first) + ".scope",
                                    first, {});
        }});
        GuardActions::Hands hands{priority, folder / "data" / "actions.jsonl"};
        OverloadGuard state;
        OverloadGuard::Step demote;
        demote.demote = {pid};
        // The state already lists the process as demoted when the step is applied, and no longer
        // lists it when the restore is.
        state.demoted = {pid};
        if (!GuardActions::apply(demote, state, hands).empty()) {
            const auto logged = VantorStore::tailActions(hands.actionLog, 1 << 20);
            return logged.size() == 1 && logged[0].kind == "guard_refused" ? 0 : 11;
        }
        if (!Cgroups::of({}, pid) || Cgroups::of({}, pid)->find("/p" + std::to_string(pid)) == std::string::npos) return 12;
        OverloadGuard::Step restore;
        restore.restore = {pid};
        state.demoted.clear();
        if (!GuardActions::apply(restore, state, hands).empty()) return 13;
        return Cgroups::of({}, pid) == before ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
}

// On the kernel's own cgroup v2 files, as far as this machine lets the test make cgroups
// (a parent made by hand in place of the service manager's scope): the process either
// is demoted and comes back, or is refused and was moved back; it ends where it began.
TEST(BackgroundPriorityLive, OnTheKernelsFilesTheProcessEndsWhereItBegan) {
    std::optional<fs::path> root;
    // The second path is where a machine that mixes cgroup v1 and v2 mounts its v2 tree.
    for (const char* candidate : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
        const fs::path probe = fs::path(candidate) / ("tavrin-probe-" + std::to_string(::getpid()));
        // Making a folder is the test of permission: a v2 tree may be readable and still refuse
        // new cgroups.
        if (Cgroups::isV2(candidate) && ::mkdir(probe.c_str(), 0755) == 0) {
            ::rmdir(probe.c_str());
            root = candidate;
            break;
        }
    }
    if (!root) GTEST_SKIP() << "no cgroup v2 hierarchy this test may write (cgroup v1 or a container)";
    LiveChild sleeper([] { pauseForever(); });
    const pid_t pid = sleeper.pid();
    const Cgroups::Roots roots{*root, "/proc"};
    const std::optional<std::string> before = Cgroups::of(roots, pid);
    ASSERT_TRUE(before);
    const std::string parent = "/tavrin-test-" + std::to_string(::getpid());
    TestFolder data;
    // The parent receives the process first, as a service manager's scope would; demote then moves
    // it on into the leaf.
    BackgroundPriority priority({roots, data.path(), [&](pid_t first) {
        Cgroups::create(roots.cgroup, parent);
        Cgroups::move(roots.cgroup, parent, first);
        return parent;
    }});
    bool demoted = true;
    try {
        priority.demote(pid, FakeCgroups::ticks(pid));
        EXPECT_EQ(Cgroups::of(roots, pid), parent + "/p" + std::to_string(pid));
        EXPECT_EQ(Cgroups::read(roots.cgroup, parent + "/p" + std::to_string(pid), "cpu.weight"), "1");
        EXPECT_TRUE(priority.restore(pid));
    } catch (const PriorityError& e) {
        demoted = false;
        std::cout << "refused here: " << e.what() << "\n";
    }
    // Checked on both paths, because a refused demotion must also leave the process at its origin.
    EXPECT_EQ(Cgroups::of(roots, pid), before) << (demoted ? "restored" : "refused");
    EXPECT_TRUE(priority.recorded().empty());
    // The leaf goes first because the kernel does not remove a cgroup that has children. Its
    // result is not checked, since a refused demotion may have left no leaf.
    Cgroups::remove(roots.cgroup, parent + "/p" + std::to_string(pid));
    EXPECT_TRUE(Cgroups::remove(roots.cgroup, parent));
}

}  // namespace backgroundPriorityTest
