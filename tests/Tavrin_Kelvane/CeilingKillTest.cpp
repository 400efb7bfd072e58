// A process under a memory ceiling that is killed for it: the monitor's guard puts a
// stand-in AI process in a leaf cgroup of its own, the helper stand-in answers the
// ceiling request, the process is killed, and the exit reaches the guard: its state is
// saved with the kill and the next step writes one action-log line. Once over fixture
// trees where the test kills it, once on this machine where the kernel does, for a tiny
// `memory.max` the test writes as the helper would (root and cgroup v2's memory
// controller only).

#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Fans/FanRig.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ceilingKillTest {
namespace {

namespace fs = std::filesystem;

const fs::path cgroupRoot = "/sys/fs/cgroup";

bool write(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

// Why this machine cannot run the test; empty when it can.
std::string unavailable() {
    if (::geteuid() != 0) return "making a cgroup with a memory ceiling needs root";
    const std::string controllers = Files::read(cgroupRoot / "cgroup.controllers").value_or("");
    if (controllers.find("memory") == std::string::npos) return "no cgroup v2 memory controller at /sys/fs/cgroup";
    const std::string enabled = Files::read(cgroupRoot / "cgroup.subtree_control").value_or("");
    if (enabled.find("memory") == std::string::npos && !write(cgroupRoot / "cgroup.subtree_control", "+memory"))
        return "the memory controller cannot be handed to cgroups below /sys/fs/cgroup";
    return {};
}

// A child that waits for the word to start, then takes memory a mebibyte at a time until
// it is killed. Only system calls run in it: it is forked from a process with threads.
class Grower {
public:
    Grower() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[1]);
            char go;
            if (::read(ends[0], &go, 1) != 1) ::_exit(2);
            for (;;) {
                constexpr std::size_t chunk = 1 << 20;
                void* at = ::mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (at == MAP_FAILED) ::_exit(3);
                for (std::size_t i = 0; i < chunk; i += 4096) static_cast<volatile char*>(at)[i] = 1;
            }
        }
        ::close(ends[0]);
        go_ = ends[1];
        if (pid_ < 0) throw std::runtime_error("fork failed");
    }
    ~Grower() {
        if (go_ >= 0) ::close(go_);
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    void start() { (void)::write(go_, "g", 1); }
    // Until it is reaped its pid stays its own, even after it ended.
    bool reaped() const { return reaped_; }
    // Reaps it; the signal that ended it, or 0.
    int reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    std::atomic<bool> reaped_ = false;
};

// The scope the user's service manager would make, as a cgroup of the test's own, and
// what is left of it removed afterwards (the leaves first).
class TestScope {
public:
    TestScope() : name_("/tavrin-ceiling-" + std::to_string(::getpid())) {}
    ~TestScope() {
        std::error_code ignored;
        if (!fs::is_directory(path(), ignored)) return;
        for (const fs::directory_entry& leaf : fs::directory_iterator(path(), ignored))
            if (leaf.is_directory(ignored)) ::rmdir(leaf.path().c_str());
        ::rmdir(path().c_str());
    }
    fs::path path() const { return cgroupRoot / fs::path(name_).relative_path(); }

    BackgroundPriority::ScopeStarter starter() {
        return [this](pid_t first) -> std::string {
            fs::create_directories(path());
            if (!write(path() / "cgroup.procs", std::to_string(first)))
                throw ::Cgroups::CgroupError("the test scope cannot take process " + std::to_string(first));
            return name_;
        };
    }

private:
    std::string name_;
};

// The cgroup a process is in, as /proc shows it under cgroup v2.
fs::path cgroupOf(pid_t pid) {
    const std::string line = Files::read("/proc/" + std::to_string(pid) + "/cgroup").value_or("");
    const std::size_t at = line.find("0::");
    if (at == std::string::npos) return {};
    std::string path = line.substr(at + 3);
    path = path.substr(0, path.find('\n'));
    return cgroupRoot / fs::path(path).relative_path();
}

std::vector<VantorStore::Action> ceilingActions(const std::string& name) {
    std::vector<VantorStore::Action> found;
    for (const VantorStore::Action& a : VantorStore::newestActions(100))
        if (a.kind == "guard_ceiling" && a.name == name) found.push_back(a);
    return found;
}

int ceilingLines(const std::string& name) { return static_cast<int>(ceilingActions(name).size()); }

// The monitor over the stand-in, sampled as an AI process named "node" until it is
// reaped, as a process is until its parent takes its exit; the helper stand-in answers
// every ceiling request at once.
class Scene {
public:
    // `place` gives the monitor the trees the stand-in's cgroups are in.
    explicit Scene(const std::function<void(Monitor::Options&, pid_t)>& place) {
        Monitor::Options o = quietMonitor();
        o.fans = [this] { return std::make_unique<FanController>(rig.environment()); };
        place(o, grower.pid());
        o.processes = [this] {
            std::vector<ProcessSample> list;
            if (grower.reaped()) return list;
            ProcessSample node;
            node.pid = grower.pid();
            node.ppid = ::getpid();
            node.name = "node";
            node.category = ProcessCategory::aiTask;
            node.memoryBytes = bytes;
            list.push_back(node);
            return list;
        };
        monitor = std::make_unique<Monitor>(std::move(o));
        // What guard.json says of the stand-in's exit each time the guard is published:
        // the next step forgets the exit again, so it is read as it is saved.
        QObject::connect(monitor.get(), &Monitor::changed, [this](Monitor::Published which) {
            if (which != Monitor::Published::overloadGuard) return;
            const std::optional<OverloadGuard> saved = OverloadGuard::load();
            if (!saved) return;
            const auto found = saved->limited.find(grower.pid());
            if (found != saved->limited.end() && found->second.ceilingKill) savedExits.push_back(*found->second.ceilingKill);
        });
    }
    ~Scene() { monitor->willTerminate(); }

    // One more pass when none runs; the helper's answers are handed over.
    bool pass() {
        rig.loop.drain();
        if (!monitor->sampling()) monitor->tick();
        return true;
    }
    // The guard asks for the ceiling once the helper is ready; the answer starts the watch.
    bool confirmed() {
        return pumpUntil([&] {
            pass();
            const auto& limited = monitor->overloadGuard().limited;
            const auto found = limited.find(grower.pid());
            return found != limited.end() && found->second.confirmed == true;
        });
    }
    // The exit reached the guard and its state was saved with it: as a kill for the
    // ceiling, or as an exit of its own.
    bool exitSaved(bool kill) {
        return pumpUntil([&] {
            pass();
            return std::find(savedExits.begin(), savedExits.end(), kill) != savedExits.end();
        });
    }
    // After the reaping, the next step counts the kill as a hit of the ceiling: one line,
    // and the process leaves the guard's record, also after two more passes.
    void expectOneLine() {
        ASSERT_TRUE(pumpUntil([&] { return pass() && ceilingLines("node") > 0; }));
        ASSERT_TRUE(pumpUntil([&] { return pass() && !monitor->overloadGuard().limited.contains(grower.pid()); }));
        for (int i = 0; i < 2; ++i) {
            monitor->tick();
            ASSERT_TRUE(pumpUntil([&] { return !monitor->sampling(); }));
        }
        EXPECT_EQ(ceilingLines("node"), 1);
        const std::optional<OverloadGuard> saved = OverloadGuard::load();
        ASSERT_TRUE(saved);
        EXPECT_FALSE(saved->limited.contains(grower.pid()));
    }

    Grower grower;
    std::atomic<std::uint64_t> bytes{1 << 20};  // the stand-in's memory as sampled
    fanRig::Rig rig;
    std::unique_ptr<Monitor> monitor;
    std::vector<bool> savedExits;  // ceilingKill of each save that recorded the exit
};

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The kernel's trees as fixtures: the stand-in in a terminal's scope whose memory events
// the test sets, and a service manager that makes the guard's scope.
class FixtureTrees {
public:
    explicit FixtureTrees(pid_t pid) {
        put(folder_ / "cgroup" / "cgroup.controllers", "cpu io memory\n");
        put(at(terminal) / "cgroup.procs", std::to_string(pid) + "\n");
        put(folder_ / "proc" / std::to_string(pid) / "cgroup", std::string("0::") + terminal + "\n");
        const fs::path leaf = at(std::string(scope) + "/p" + std::to_string(pid));
        put(leaf / "cgroup.procs", "");
        put(leaf / "memory.max", "max\n");
        for (const char* file : {"cpu.weight", "cpu.idle", "io.weight"}) put(leaf / file, "");
        count(0);
    }

    BackgroundPriority::Setup cgroups() {
        return {{folder_ / "cgroup", folder_ / "proc"}, folder_ / "data", [this](pid_t first) -> std::string {
                    put(at(scope) / "cgroup.procs", std::to_string(first) + "\n");
                    put(at(scope) / "cgroup.subtree_control", "");
                    return std::string(scope);
                }};
    }
    ExitWatcher::Roots exits() const { return {folder_ / "proc", folder_ / "cgroup"}; }
    // The terminal scope's memory events after `kills` kills for its own limit.
    void count(int kills) const {
        put(at(terminal) / "memory.events", "low 0\nhigh 0\nmax 3\noom " + std::to_string(kills) + "\noom_kill " +
                                                std::to_string(kills) + "\noom_group_kill 0\n");
    }

private:
    static constexpr const char* terminal = "/user.slice/term.scope";
    static constexpr const char* scope = "/user.slice/guard.scope";
    fs::path at(const std::string& cgroup) const { return folder_ / "cgroup" / fs::path(cgroup).relative_path(); }

    TestFolder folder_;
};

// On any machine: the kill is the test's, the memory events that name it the fixtures'.
TEST(CeilingKill, AnExitTheEventsNameAKillForTheCeilingIsSavedAndLoggedOnce) {
    std::unique_ptr<FixtureTrees> trees;
    Scene scene([&](Monitor::Options& o, pid_t pid) {
        trees = std::make_unique<FixtureTrees>(pid);
        o.guardCgroups = trees->cgroups();
        o.exitRoots = trees->exits();
    });
    ASSERT_TRUE(scene.confirmed()) << "the ceiling was never confirmed";
    ASSERT_FALSE(scene.rig.helper->limits.empty());
    EXPECT_EQ(scene.rig.helper->limits.front().first, scene.grower.pid());

    trees->count(1);
    ::kill(scene.grower.pid(), SIGKILL);
    ASSERT_TRUE(scene.exitSaved(true)) << "the kill for the ceiling was not saved";
    EXPECT_EQ(scene.grower.reap(), SIGKILL);
    scene.expectOneLine();
}

// An exit the events do not name (the process ended by itself) is saved as no kill, and
// the ceiling it held is not counted as hit.
TEST(CeilingKill, AnOrdinaryExitIsSavedAsNoKillAndLogsNothing) {
    std::unique_ptr<FixtureTrees> trees;
    Scene scene([&](Monitor::Options& o, pid_t pid) {
        trees = std::make_unique<FixtureTrees>(pid);
        o.guardCgroups = trees->cgroups();
        o.exitRoots = trees->exits();
    });
    ASSERT_TRUE(scene.confirmed());
    ::kill(scene.grower.pid(), SIGKILL);
    ASSERT_TRUE(scene.exitSaved(false)) << "the exit was not saved";
    EXPECT_EQ(std::count(scene.savedExits.begin(), scene.savedExits.end(), true), 0);
    scene.grower.reap();
    ASSERT_TRUE(pumpUntil([&] { return scene.pass() && !scene.monitor->overloadGuard().limited.contains(scene.grower.pid()); }));
    EXPECT_EQ(ceilingLines("node"), 0);
}

// A job another machine runs here, grown past the ceiling the runner settings give guest
// jobs: the guard asks the helper for that ceiling (not the owner's), and the kill at it
// is logged as a hit of the guest ceiling, under the job's root.
TEST(CeilingKill, AGuestJobAboveTheRunnerSettingsCeilingIsCappedAtIt) {
    RemoteIdentity::setGuestCeilingMB(2048);
    std::unique_ptr<FixtureTrees> trees;
    Scene scene([&](Monitor::Options& o, pid_t pid) {
        trees = std::make_unique<FixtureTrees>(pid);
        o.guardCgroups = trees->cgroups();
        o.exitRoots = trees->exits();
        GuestJob job;
        job.pid = pid;
        job.host = "Office";
        job.label = "build";
        job.started = Clock::now();
        GuestJobs::add(job);
    });
    scene.bytes = std::uint64_t{3072} << 20;
    ASSERT_TRUE(scene.confirmed()) << "the guest ceiling was never confirmed";
    ASSERT_FALSE(scene.rig.helper->limits.empty());
    EXPECT_EQ(scene.rig.helper->limits.front(), std::make_pair(std::int32_t{scene.grower.pid()}, std::int64_t{2048}));
    const auto& limited = scene.monitor->overloadGuard().limited;
    ASSERT_TRUE(limited.contains(scene.grower.pid()));
    EXPECT_EQ(limited.at(scene.grower.pid()).guest, scene.grower.pid());
    EXPECT_EQ(limited.at(scene.grower.pid()).megabytes, 2048);
    const std::string log = Files::read(VantorStore::directory() / "ceiling.log").value_or("");
    EXPECT_NE(log.find(" pid " + std::to_string(scene.grower.pid()) + " node (guest) 2048 MB set"), std::string::npos)
        << log;

    trees->count(1);
    ::kill(scene.grower.pid(), SIGKILL);
    ASSERT_TRUE(scene.exitSaved(true)) << "the kill for the guest ceiling was not saved";
    EXPECT_EQ(scene.grower.reap(), SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return scene.pass() && ceilingLines("node") > 0; }));
    const std::vector<VantorStore::Action> lines = ceilingActions("node");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pid, scene.grower.pid());
    EXPECT_EQ(lines[0].detail, "3072 MB · guest memory ceiling");
}

// On this machine, as root with cgroup v2's memory controller: the kernel's own kill.
TEST(CeilingKill, AProcessTheKernelKillsForItsCeilingIsSavedAndLoggedOnce) {
    if (const std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
    TestScope scope;
    TestFolder data;
    Scene scene([&](Monitor::Options& o, pid_t) {
        o.guardCgroups = BackgroundPriority::Setup{{cgroupRoot, "/proc"}, data.path(), scope.starter()};
    });
    ASSERT_TRUE(scene.confirmed()) << "the ceiling was never confirmed";

    // What the helper does with a ceiling, at a size the stand-in soon outgrows.
    const fs::path leaf = cgroupOf(scene.grower.pid());
    ASSERT_EQ(leaf.parent_path(), scope.path()) << "not in a leaf of the guard's own: " << leaf;
    if (!write(scope.path() / "cgroup.subtree_control", "+memory") || !fs::exists(leaf / "memory.max"))
        GTEST_SKIP() << "the memory controller cannot be handed to the test's cgroup";
    ASSERT_TRUE(write(leaf / "memory.max", "16M"));
    if (fs::exists(leaf / "memory.swap.max")) {
        ASSERT_TRUE(write(leaf / "memory.swap.max", "0"));
    }
    scene.grower.start();
    ASSERT_TRUE(scene.exitSaved(true)) << "the kill for the ceiling was not saved";
    EXPECT_EQ(scene.grower.reap(), SIGKILL);
    scene.expectOneLine();
}

}  // namespace
}  // namespace ceilingKillTest
