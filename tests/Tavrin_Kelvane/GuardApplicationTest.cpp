// The overload guard at work in the monitor: a stand-in agent ("claude") with two busy
// children, samples whose load level and memory pressure the test scripts on a clock it
// moves, and what lands on the processes, in actions.jsonl and in guard.json.

#include "QuietMonitor.hpp"
#include "AgentStandIn.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

namespace guardApplicationTest {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1048576;

using Agent = AgentStandIn;

// What the next samples say.
struct Script {
    // The mutex guards the fields below and also the clock in Guarded. The test's thread writes
    // them while the monitor's callbacks may read them on another thread.
    std::mutex mutex;
    LoadLevel level = LoadLevel::ok;
    std::string pressure = "normal";
    // There must be at least one entry for each child: the process list reads them with at(),
    // which throws when the vector is too short.
    std::vector<std::uint64_t> childBytes{100 * MiB, 100 * MiB};  // each child's memory, in order
};

// Replaces what the file held and adds no newline of its own. The unnamed stream closes at the end
// of the statement, so the text is on disk for whoever reads next.
void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A missing file reads as empty, so a check for a pid in it fails normally instead of throwing.
std::string text(const fs::path& file) { return Files::read(file).value_or(""); }

constexpr const char* terminal = "/user.slice/term.scope";
constexpr const char* scope = "/user.slice/guard.scope";

// A cgroup v2 tree laid out like the kernel's for the agent's children, with a service
// manager that makes the guard's scope once the gate lets it; or, made `refusing`, an
// empty folder where demoting is refused.
class GuardCgroups {
public:
    // The refusing form returns before it writes anything: without cgroup.controllers the folder
    // does not look like a cgroup v2 root.
    GuardCgroups(const Agent& agent, bool refusing = false) : refusing_(refusing) {
        if (refusing) return;
        put(root() / "cgroup.controllers", "cpu io memory\n");
        put(at(terminal) / "cgroup.procs", "");
        for (std::int32_t pid : agent.children()) {
            // The "0::" prefix is how cgroup v2 names a process's group in /proc. This private
            // proc folder places both children in the terminal's group, whatever their real one
            // is.
            put(folder_ / "proc" / std::to_string(pid) / "cgroup", std::string("0::") + terminal + "\n");
            // The kernel fills a new cgroup directory with control files, but a plain folder stays
            // empty. The leaves the guard will use are therefore laid out in advance, with "max"
            // as the kernel's word for no memory limit.
            const fs::path leaf = at(leafOf(pid));
            put(leaf / "cgroup.procs", "");
            put(leaf / "memory.max", "max\n");
            for (const char* file : {"cpu.weight", "cpu.idle", "io.weight"}) put(leaf / file, "");
        }
    }
    // Frees a caller still waiting at the gate. A Guarded declared after this object is destroyed
    // before it, so this cannot help a monitor that is itself waiting for the held call.
    ~GuardCgroups() { open(); }

    BackgroundPriority::Setup setup() {
        // The callback keeps a pointer to this object, so it must outlive the monitor that gets
        // the setup. The tests declare it before Guarded for that reason.
        return {{root(), folder_ / "proc"}, folder_ / "data", [this](pid_t first) -> std::string {
                    if (refusing_) throw ::Cgroups::CgroupError("no service manager");
                    std::unique_lock lock(mutex_);
                    // The request is counted and announced before the wait, so the test can tell
                    // that a step has reached the gate while the gate is still closed.
                    ++asked_;
                    changed_.notify_all();
                    // Waiting gives up the mutex, so asked() and open() work in the meantime. The
                    // condition is tested first, so an open gate lets the call straight through.
                    changed_.wait(lock, [this] { return open_; });
                    // The scope starts out holding the first process, as it would if a service
                    // manager had created it around that pid.
                    put(at(scope) / "cgroup.procs", std::to_string(first) + "\n");
                    put(at(scope) / "cgroup.subtree_control", "");
                    return std::string(scope);
                }};
    }

    // Holds the service manager's answer until open() (it answers at once otherwise).
    void hold() {
        // Affects only requests that reach the gate later, so it has to be called before the pass
        // whose step is to be held.
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

    // The whole content is compared: a leaf must hold this one process and nothing else.
    bool inLeaf(std::int32_t pid) const { return text(at(leafOf(pid)) / "cgroup.procs") == std::to_string(pid) + "\n"; }
    bool inTerminal(std::int32_t pid) const {
        // Both children can end up here, so the pid is searched for among the lines rather than
        // compared with the whole file.
        return text(at(terminal) / "cgroup.procs").find(std::to_string(pid) + "\n") != std::string::npos;
    }

private:
    fs::path root() const { return folder_ / "cgroup"; }
    // Cgroup paths begin with a slash, and joining an absolute path to root() would throw root()
    // away and point at the machine's real directories. Taking the relative part prevents that:
    // /user.slice/term.scope lands below the test folder.
    fs::path at(const std::string& cgroup) const { return root() / fs::path(cgroup).relative_path(); }
    // Each child has its own leaf below the scope; pid 4321 would get
    // /user.slice/guard.scope/p4321.
    static std::string leafOf(std::int32_t pid) { return std::string(scope) + "/p" + std::to_string(pid); }

    TestFolder folder_;
    bool refusing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int asked_ = 0;
};

// A monitor over the agent whose clock the test moves.
class Guarded {
public:
    // The agent is held by reference and read on each pass, so it has to outlive this object. The
    // tests declare it first.
    Guarded(const Agent& agent, std::optional<BackgroundPriority::Setup> cgroups) : agent_(agent) {
        Monitor::Options o;
        o.now = [this] {
            std::lock_guard lock(script.mutex);
            return now_;
        };
        o.sample = [this] {
            ++samples_;
            VantorSnapshot s;
            std::lock_guard lock(script.mutex);
            // The sample carries the test's time, so the guard's waiting periods are measured on
            // the scripted clock and need no real seconds.
            s.metrics.timestamp = now_;
            s.assessment.level = script.level;
            s.metrics.memory.pressure = script.pressure;
            return s;
        };
        o.processes = [this] {
            std::lock_guard lock(script.mutex);
            std::vector<ProcessSample> list;
            // The list forms a small tree: the agent below this test's process and its children
            // below the agent. Each child starts as a copy of the agent's entry, so a field not
            // overwritten below keeps the agent's value.
            ProcessSample claude;
            claude.pid = agent_.pid();
            claude.ppid = ::getpid();
            claude.name = "claude";
            claude.path = "/usr/bin/claude";
            claude.category = ProcessCategory::aiAgent;
            list.push_back(claude);
            for (std::size_t i = 0; i < agent_.children().size(); ++i) {
                const std::int32_t pid = agent_.children()[i];
                ProcessSample child = claude;
                child.pid = pid;
                child.ppid = agent_.pid();
                child.name = "busy";
                child.path = "/usr/bin/busy";
                child.category = ProcessCategory::aiTask;
                child.memoryBytes = script.childBytes.at(i);
                child.cpuPercent = 100;
                list.push_back(child);
            }
            return list;
        };
        o.extrasReaders = quietExtrasReaders();
        // std::nullopt leaves the monitor with the machine's own cgroups instead of a prepared
        // tree.
        o.guardCgroups = std::move(cgroups);
        monitor = std::make_unique<Monitor>(std::move(o));
        // Lets the monitor's first sample finish, so the passes counted in at() start from rest.
        pumpUntil([&] { return monitor->snapshot().has_value() && !monitor->sampling(); });
    }
    ~Guarded() {
        // The monitor's callbacks use the clock and the sample counter, which are declared after
        // it and so destroyed before it. It is told to stop here, while they still exist.
        if (monitor) monitor->willTerminate();
    }

    // One pass whose guard step runs at `seconds` on the test's clock; `settled` waits
    // for its guard action as well.
    bool at(double seconds, bool settled = true) {
        {
            std::lock_guard lock(script.mutex);
            // The seconds count from the fixed start, not from the previous pass, so at(6) means
            // the same moment whatever ran before.
            now_ = start_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
        }
        // An earlier pass must be over before the count is taken; otherwise its sample could be
        // mistaken for the new one.
        if (!pumpUntil([&] { return !monitor->sampling(); })) return false;
        const int before = samples_;
        monitor->tick();
        return pumpUntil([&] {
            // The monitor can look idle before the new pass has begun, so the larger sample count
            // is what proves it ran. With `settled` false the guard's action may still be under
            // way on return, which the tests with a closed gate need.
            return samples_ > before && !monitor->sampling() && (!settled || !monitor->overloadGuardInFlight());
        });
    }
    // Passes every 3 s from `from` to `to`, both included.
    bool run(double from, double to) {
        // Both ends are included, so run(0, 30) makes 11 passes. The first pass that does not
        // finish in time ends the run with false.
        for (double t = from; t <= to; t += 3)
            if (!at(t)) return false;
        return true;
    }

    void set(LoadLevel level, const std::string& pressure) {
        std::lock_guard lock(script.mutex);
        script.level = level;
        script.pressure = pressure;
    }

    Script script;
    std::unique_ptr<Monitor> monitor;

private:
    const Agent& agent_;
    Date start_ = Clock::fromSecondsSinceReference(8e8);
    Date now_ = start_;
    std::atomic<int> samples_{0};
};

// The action log, oldest first, as "actor kind pid name · detail".
std::vector<std::string> logged(const std::string& kindPrefix = "guard_") {
    std::vector<std::string> lines;
    for (const VantorStore::Action& a : VantorStore::tailActions(VantorStore::actionsFile(), 1 << 20)) {
        // rfind() with position 0 tests for a prefix, so kinds that merely contain the text
        // further on are left out.
        if (a.kind.rfind(kindPrefix, 0) != 0) continue;
        // The tail comes newest first; putting each line at the front turns the order round.
        lines.insert(lines.begin(), a.actor + " " + a.kind + " " + std::to_string(a.pid) + " " + a.name + " · " + a.detail);
    }
    return lines;
}

long count(const std::vector<std::string>& lines, const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::set<std::int32_t> set(const std::vector<std::int32_t>& pids) { return {pids.begin(), pids.end()}; }

}  // namespace

TEST(GuardApplication, SixSecondsOverloadedSlowsTheAgentsChildrenUntilItIsCalmAgain) {
    Agent agent;
    GuardCgroups cgroups(agent);
    Guarded g(agent, cgroups.setup());
    g.set(LoadLevel::overloaded, "normal");
    // Passes at 0 and 3 s: the overload has lasted three seconds, half of what the guard waits
    // for.
    ASSERT_TRUE(g.run(0, 3));
    EXPECT_TRUE(logged().empty());

    ASSERT_TRUE(g.at(6));
    // One line covers the whole step: the pid is 0 because no single process is meant, and the
    // name is the number of processes slowed.
    EXPECT_EQ(logged(), std::vector<std::string>{"vantor guard_slowed 0 2 · background priority"});
    for (std::int32_t pid : agent.children()) EXPECT_TRUE(cgroups.inLeaf(pid)) << pid;
    EXPECT_EQ(g.monitor->overloadGuard().demoted, set(agent.children()));
    // guard.json has to agree with the guard in memory, as the file is what a later run would
    // load.
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->demoted, set(agent.children()));
    ASSERT_FALSE(g.monitor->actions().empty());
    EXPECT_EQ(g.monitor->actions().front().kind, "guard_slowed");

    // A minute of calm, then the children get their priority back one every 30 s.
    g.set(LoadLevel::ok, "normal");
    // Calm begins at 9 s, so its minute is over at 69 s and the first child is given back in the
    // last of these passes. One is left.
    ASSERT_TRUE(g.run(9, 69));
    EXPECT_EQ(g.monitor->overloadGuard().demoted.size(), 1u);
    // The second child follows 30 s after the first, at 99 s. Only then is the restoring logged,
    // once for both, and with nothing left to undo the file goes away.
    ASSERT_TRUE(g.run(72, 99));
    EXPECT_EQ(logged().back(), "vantor guard_restored 0 2 · normal priority");
    EXPECT_EQ(count(logged(), "guard_restored"), 1);
    for (std::int32_t pid : agent.children()) EXPECT_TRUE(cgroups.inTerminal(pid)) << pid;
    EXPECT_FALSE(g.monitor->overloadGuard().slowing);
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

TEST(GuardApplication, WhereCgroupsCannotBeWrittenTheRefusalIsLoggedOnceAndNothingIsClaimed) {
    Agent agent;
    GuardCgroups cgroups(agent, true);
    Guarded g(agent, cgroups.setup());
    g.set(LoadLevel::overloaded, "normal");
    // The overload counts from the pass at 6 s on, so nine of these passes find it. The refusal
    // must still be logged just once.
    ASSERT_TRUE(g.run(0, 30));
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("vantor guard_refused ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" demote · "), std::string::npos) << lines[0];
    for (std::int32_t pid : agent.children()) EXPECT_NE(lines[0].find("pid " + std::to_string(pid)), std::string::npos);
    EXPECT_TRUE(g.monitor->overloadGuard().demoted.empty());
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->demoted.empty());
    // No process was demoted, so no start times may be saved either; otherwise the file would
    // suggest something to give back.
    EXPECT_FALSE(saved->startTicks);

    // Calm again: there was nothing to give back, so nothing is said.
    g.set(LoadLevel::ok, "normal");
    // Calm from 33 s makes its minute complete at 93 s; the run goes on past that to show that the
    // end of the slowing stays silent.
    ASSERT_TRUE(g.run(33, 102));
    EXPECT_EQ(logged().size(), 1u);
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

TEST(GuardApplication, CriticalMemoryPausesTheLargestTreeUntilMemoryRecovers) {
    Agent agent;
    GuardCgroups cgroups(agent, true);
    // Demoting is refused in this setup, so what happens to the children here comes from pausing
    // alone.
    Guarded g(agent, cgroups.setup());
    const std::int32_t big = agent.children()[0], small = agent.children()[1];
    g.script.childBytes = {1536 * MiB, 100 * MiB};
    g.set(LoadLevel::ok, "critical");
    // Twelve seconds of critical memory are not enough; the pass at 15 s is the first that may
    // pause. Checking both sides pins the limit.
    ASSERT_TRUE(g.run(0, 12));
    EXPECT_TRUE(agent.childrenRun());
    ASSERT_TRUE(g.at(15));
    EXPECT_TRUE(agent.stopped(big));
    // 'T' is the kernel's state letter for a stopped process. Only the larger tree may be paused.
    EXPECT_NE(processState(small), 'T');
    EXPECT_EQ(count(logged(), "vantor guard_paused " + std::to_string(big) + " busy · 1536 MB · memory critical"), 1);
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->paused.size(), 1u);
    // The paused tree consists of its root alone, since the scripted children have no children of
    // their own.
    EXPECT_EQ(saved->paused[0].pids, std::vector<std::int32_t>{big});

    // Thirty seconds of safe memory, and the tree runs again.
    g.set(LoadLevel::ok, "normal");
    // The memory is safe from 18 s on. By 45 s that is 27 seconds and the tree must still be
    // stopped; at 48 s the thirty are full.
    ASSERT_TRUE(g.run(18, 45));
    EXPECT_TRUE(agent.stopped(big));
    ASSERT_TRUE(g.at(48));
    EXPECT_TRUE(agent.childrenRun());
    EXPECT_EQ(logged().back(), "vantor guard_resumed " + std::to_string(big) + " busy · memory recovered");

    // Nothing was slowed here (the demotions were refused): the slowing ends without a line.
    ASSERT_TRUE(g.run(51, 60));
    EXPECT_EQ(count(logged(), "guard_slowed"), 0);
    EXPECT_EQ(count(logged(), "guard_restored"), 0);
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

TEST(GuardApplication, SwitchingTheGuardOffContinuesWhatItPaused) {
    Agent agent;
    GuardCgroups cgroups(agent, true);
    Guarded g(agent, cgroups.setup());
    const std::int32_t big = agent.children()[0];
    g.script.childBytes = {1536 * MiB, 100 * MiB};
    g.set(LoadLevel::ok, "critical");
    ASSERT_TRUE(g.run(0, 15));
    ASSERT_TRUE(agent.stopped(big));

    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(defaults);
    // The switch lives in the defaults, outside the monitor, and is picked up by the next pass.
    defaults->set(OverloadGuard::enabledKey, false);
    // The pressure is still critical, so only the switch can have caused the resuming, although
    // the log line reads the same as after a recovery.
    ASSERT_TRUE(g.at(18));
    EXPECT_TRUE(agent.childrenRun());
    EXPECT_EQ(logged().back(), "vantor guard_resumed " + std::to_string(big) + " busy · memory recovered");
    EXPECT_FALSE(g.monitor->overloadGuard().isActing());
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

TEST(GuardApplication, QuittingContinuesWhatThePassesPaused) {
    Agent agent;
    GuardCgroups cgroups(agent, true);
    Guarded g(agent, cgroups.setup());
    g.script.childBytes = {1536 * MiB, 100 * MiB};
    g.set(LoadLevel::ok, "critical");
    ASSERT_TRUE(g.run(0, 15));
    ASSERT_TRUE(agent.stopped(agent.children()[0]));
    // A stopped process does not continue by itself when the monitor is gone, so quitting has to
    // wake it. The destructor of Guarded calls this again, so a second call must do no harm.
    g.monitor->willTerminate();
    EXPECT_TRUE(agent.childrenRun());
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

TEST(GuardApplication, WhileAStepIsInFlightTicksSkipTheGuardAndAnOwnersResumeWaits) {
    Agent agent;
    GuardCgroups cgroups(agent);
    Guarded g(agent, cgroups.setup());
    const std::int32_t big = agent.children()[0];
    g.script.childBytes = {1536 * MiB, 100 * MiB};
    g.set(LoadLevel::ok, "critical");
    ASSERT_TRUE(g.run(0, 12));
    struct Opener {
        GuardCgroups& cgroups;
        // Locals are destroyed in reverse order: this opener first, then the monitor, then the
        // cgroups. If an assertion ends the test while the gate is closed, the opener frees the
        // worker before the monitor waits for it, where the cgroups' own destructor would come too
        // late.
        ~Opener() { cgroups.open(); }  // before the monitor waits for its worker at the end
    } opener{cgroups};

    // The step at 15 s pauses the largest tree and, slowing from then on, demotes the
    // children: the guard's scope is asked for, and its answer is held.
    cgroups.hold();
    // Waits for the sample only: the guard's action cannot finish while the gate is closed, and a
    // settled wait would run out of time.
    ASSERT_TRUE(g.at(15, false));
    // Only once the scope has been asked for is the step known to be held in the middle, with part
    // of its work done.
    ASSERT_TRUE(waitUntil([&] { return cgroups.asked() == 1; }, eventPatience));
    EXPECT_TRUE(g.monitor->overloadGuardInFlight());
    const OverloadGuard published = g.monitor->overloadGuard();

    // A pass meanwhile publishes its sample but skips the guard. Had its step been kept for
    // later, the guard switched off now would give everything back as "vantor".
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(defaults);
    defaults->set(OverloadGuard::enabledKey, false);
    ASSERT_TRUE(g.at(18, false));
    EXPECT_TRUE(g.monitor->overloadGuardInFlight());
    // The tree is paused by now, but the log stays empty: the step's lines are written when it
    // ends.
    EXPECT_TRUE(logged().empty());
    // The published guard still equals the copy taken earlier, so neither the held step nor the
    // skipped pass has changed it.
    EXPECT_EQ(g.monitor->overloadGuard(), published);

    // The owner's resume waits for the step in flight.
    g.monitor->resumeOverloadGuard(big, "owner");
    EXPECT_TRUE(logged().empty());
    // The guard is switched back on before the step is let go, so what follows does not run with
    // it off.
    defaults->remove(OverloadGuard::enabledKey);

    cgroups.open();
    ASSERT_TRUE(pumpUntil([&] { return !g.monitor->overloadGuardInFlight(); }));
    const std::string root = std::to_string(big);
    // The order matters: the step writes its two lines first, and the owner's resume comes after
    // them with "owner" as both actor and reason.
    EXPECT_EQ(logged(), (std::vector<std::string>{"vantor guard_slowed 0 2 · background priority",
                                                  "vantor guard_paused " + root + " busy · 1536 MB · memory critical",
                                                  "owner guard_resumed " + root + " busy · owner"}));
    EXPECT_TRUE(agent.childrenRun());
    EXPECT_TRUE(g.monitor->overloadGuard().paused.empty());
    // The resumed tree gets a cooldown entry, while the demotions stay in place: the owner's
    // resume lifts the pause alone.
    EXPECT_TRUE(g.monitor->overloadGuard().cooldowns.count(big));
    EXPECT_EQ(g.monitor->overloadGuard().demoted, set(agent.children()));
    for (std::int32_t pid : agent.children()) EXPECT_TRUE(cgroups.inLeaf(pid)) << pid;
}

TEST(GuardApplication, QuittingWithAStepInFlightWaitsForItAndGivesBackWhatItDid) {
    Agent agent;
    GuardCgroups cgroups(agent);
    Guarded g(agent, cgroups.setup());
    g.script.childBytes = {1536 * MiB, 100 * MiB};
    g.set(LoadLevel::ok, "critical");
    ASSERT_TRUE(g.run(0, 12));
    cgroups.hold();
    ASSERT_TRUE(g.at(15, false));
    ASSERT_TRUE(waitUntil([&] { return cgroups.asked() == 1; }, eventPatience));
    // willTerminate() blocks this thread until the step ends, so the gate has to be opened from
    // another one. The delay gives the call time to start waiting first.
    std::thread answer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cgroups.open();
    });
    g.monitor->willTerminate();
    // A std::thread still joinable when destroyed ends the program, so it is joined before any
    // check.
    answer.join();
    EXPECT_TRUE(agent.childrenRun());
    // The demotions were completed only while the monitor was already quitting, so this shows that
    // a step ending that late is undone too.
    for (std::int32_t pid : agent.children()) EXPECT_TRUE(cgroups.inTerminal(pid)) << pid;
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

TEST(GuardApplication, OnThisMachineTheChildrenAreDemotedOrTheRefusalIsLogged) {
    Agent agent;
    // With no prepared cgroups the outcome depends on the rights this machine grants. Either
    // result passes, but the log and the saved guard have to tell the same story.
    Guarded g(agent, std::nullopt);
    g.set(LoadLevel::overloaded, "normal");
    ASSERT_TRUE(g.run(0, 6));
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    ASSERT_TRUE(saved);
    if (lines[0].find("guard_slowed") != std::string::npos) {
        for (std::int32_t pid : agent.children()) {
            // Read from the real /proc, so it is the kernel that confirms the move and not the
            // guard's own record.
            EXPECT_NE(text("/proc/" + std::to_string(pid) + "/cgroup").find("tavrin-kelvane-guard-"), std::string::npos);
        }
        EXPECT_EQ(saved->demoted, set(agent.children()));
    } else {
        // The refusal is printed because the test passes either way, and its result alone would
        // not show which branch ran.
        std::cout << "[          ] cgroups cannot be written here: " << lines[0] << "\n";
        EXPECT_NE(lines[0].find("guard_refused"), std::string::npos);
        EXPECT_TRUE(saved->demoted.empty());
    }
    // Whether or not the children were demoted, quitting must leave no guard file behind.
    g.monitor->willTerminate();
    EXPECT_FALSE(Files::exists(OverloadGuard::url(VantorStore::directory())));
}

}  // namespace guardApplicationTest
