#include "Platform/ProcFsHeldFiles.hpp"

#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using HeldClock = std::chrono::steady_clock;

std::string fixtureStat(const std::string& head) {
    return head + " S 7 1 1 0 -1 4194304 10 0 0 0 150 50 7 3 20 0 1 0 12345 1000 10\n";
}

// Whether `pid` runs `program` now, waited for until a generous deadline.
bool runsWithin(pid_t pid, const std::string& program) {
    const auto deadline = HeldClock::now() + std::chrono::seconds(30);
    while (HeldClock::now() < deadline) {
        if (ProcFs::executable(ProcFs::defaultRoot, pid) == program) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether `pid` has come to wait in its sleep call (its memory stays as it is from then on),
// waited for until a generous deadline.
bool sleepsWithin(pid_t pid) {
    const auto deadline = HeldClock::now() + std::chrono::seconds(30);
    const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
    while (HeldClock::now() < deadline) {
        // The number of the call the process waits in comes first.
        const std::string call = Files::read(file).value_or("").substr(0, 8);
        const std::string number = call.substr(0, call.find(' '));
        if (number == std::to_string(SYS_clock_nanosleep) || number == std::to_string(SYS_nanosleep)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(ProcFsHeldFiles, AHeldFileReadsItsProcessAfreshUntilTheProcessEnds) {
    ChildGuard child = startChild([] {
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
        return 0;
    });
    ASSERT_GT(child, 0);
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    ProcFs::HeldFiles files(8);
    auto first = files.read(root, child);
    ASSERT_TRUE(first);
    EXPECT_EQ(files.held(), 1u);

    // Read again where the file stands open: the figures of now, not of the first read.
    std::uint64_t firstTicks = first->utimeTicks + first->stimeTicks, laterTicks = firstTicks;
    for (int i = 0; i < 100 && laterTicks == firstTicks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto later = files.read(root, child);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->startTicks, first->startTicks);
        laterTicks = later->utimeTicks + later->stimeTicks;
    }
    EXPECT_GT(laterTicks, firstTicks);
    EXPECT_EQ(files.held(), 1u);

    // Ended and reaped: nothing to read, and its file is let go.
    ::kill(child, SIGKILL);
    waitChild(child);
    EXPECT_FALSE(files.read(root, child));
    EXPECT_EQ(files.held(), 0u);
}

TEST(ProcFsHeldFiles, NoMoreThanTheLimitAreHeldAndThoseOfUnlistedPidsAreLetGo) {
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    const std::int32_t self = ::getpid(), parent = ::getppid();
    ProcFs::HeldFiles none(0);
    EXPECT_EQ(none.read(root, self)->pid, self);
    EXPECT_EQ(none.held(), 0u);

    ProcFs::HeldFiles one(1);
    EXPECT_EQ(one.read(root, self)->pid, self);
    EXPECT_EQ(one.read(root, parent)->pid, parent);
    EXPECT_EQ(one.held(), 1u);
    one.keepOnly({parent});
    EXPECT_EQ(one.held(), 0u);
}

TEST(ProcFsHeldFiles, TheRootIsListedAgainOnlyOnceAPidWasHandedOutOrTheListIsOld) {
    TestFolder dir;
    const std::filesystem::path root = dir / "proc";
    auto lastPidIs = [&](int pid) {
        ASSERT_TRUE(Files::writeAtomically(root / "loadavg", "0.10 0.20 0.30 1/90 " + std::to_string(pid) + "\n"));
    };
    auto start = [&](int pid) {
        ASSERT_TRUE(Files::createDirectories(root / std::to_string(pid)));
        ASSERT_TRUE(Files::writeAtomically(root / std::to_string(pid) / "stat", fixtureStat(std::to_string(pid) + " (p)")));
    };
    ASSERT_TRUE(Files::createDirectories(root));
    std::filesystem::create_directory_symlink(std::to_string(::getpid()), root / "self");
    lastPidIs(500);
    start(10);
    start(20);
    const ProcFs::OpenRoot open(root);
    ProcFs::HeldFiles files(0);  // a fixture's files are read afresh
    auto pass = [&](double now) {
        std::vector<std::int32_t> pids = files.pids(root, now), read;
        for (std::int32_t pid : pids) {
            if (files.read(open, pid)) read.push_back(pid);
        }
        files.keepOnly(read);
        return read;
    };
    using Pids = std::vector<std::int32_t>;
    EXPECT_EQ(pass(100), (Pids{10, 20}));

    // No pid handed out since: the list stands; a process that ended drops out of it.
    start(30);
    std::filesystem::remove_all(root / "20");
    EXPECT_EQ(pass(103), (Pids{10}));
    // A pid handed out: listed again.
    lastPidIs(501);
    EXPECT_EQ(pass(106), (Pids{10, 30}));
    // However quiet the machine, a list 30 seconds old is made again.
    start(40);
    EXPECT_EQ(pass(135), (Pids{10, 30}));
    EXPECT_EQ(pass(136), (Pids{10, 30, 40}));
    // A stat that fails to read for another reason than an ended process (here it is a
    // folder) leaves that process unknown: the next pass lists the root again.
    start(60);
    std::filesystem::remove(root / "30" / "stat");
    ASSERT_TRUE(Files::createDirectories(root / "30" / "stat"));
    EXPECT_EQ(pass(137), (Pids{10, 40}));
    EXPECT_EQ(pass(138), (Pids{10, 40, 60}));

    // A root of another pid namespace (its "self" is not this process) is always listed.
    std::filesystem::remove(root / "self");
    std::filesystem::create_directory_symlink("1", root / "self");
    ProcFs::HeldFiles other(0);
    EXPECT_EQ(other.pids(root, 200), (Pids{10, 30, 40, 60}));
    start(50);
    EXPECT_EQ(other.pids(root, 203), (Pids{10, 30, 40, 50, 60}));
}

TEST(ProcFsHeldFiles, RecordFilesOfAProcessAreReadWhereTheyStandOpenUntilTheProcessEnds) {
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    ASSERT_GT(child, 0);
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    ProcFs::HeldFiles files(8);
    ASSERT_TRUE(files.read(root, child));
    files.keepOnly({child});
    std::shared_ptr<ProcFs::ProcessFiles> held = files.filesOf(child);
    ASSERT_TRUE(held);

    // The first read opens each file and holds it; the next reads it where it stands.
    for (int pass = 0; pass < 2; ++pass) {
        auto status = ProcFs::status(ProcFs::defaultRoot, child, &held->status);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->realUid, ::getuid());
        EXPECT_TRUE(ProcFs::io(ProcFs::defaultRoot, child, &held->io));
        EXPECT_TRUE(ProcFs::privateBytes(ProcFs::defaultRoot, child, &held->status));
        EXPECT_TRUE(held->status.holding() && held->io.holding());
        EXPECT_EQ(files.held(), 3u);
    }

    // Ended and reaped: the held files read nothing more and are let go.
    ::kill(child, SIGKILL);
    waitChild(child);
    EXPECT_FALSE(ProcFs::status(ProcFs::defaultRoot, child, &held->status));
    EXPECT_FALSE(ProcFs::io(ProcFs::defaultRoot, child, &held->io));
    EXPECT_FALSE(ProcFs::privateBytes(ProcFs::defaultRoot, child, &held->status));
    EXPECT_FALSE(held->status.holding() || held->io.holding());
    EXPECT_FALSE(files.read(root, child));
    held.reset();
    EXPECT_EQ(files.held(), 0u);
}

TEST(ProcFsHeldFiles, PrivateMemoryIsWhatTheProcessHoldsAloneAndFollowsItIntoAnotherProgram) {
    constexpr std::size_t heap = std::size_t{64} << 20;
    // A forked child shares this process's pages until it writes to them; they count
    // for it as well.
    const std::uint64_t parent = ProcFs::privateBytes(ProcFs::defaultRoot, ::getpid()).value_or(0);
    int touched[2], go[2];
    ASSERT_EQ(::pipe2(touched, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    ChildGuard child = startChild([&] {
        void* memory = ::mmap(nullptr, heap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return 1;
        for (std::size_t at = 0; at < heap; at += 4096) static_cast<char*>(memory)[at] = 1;
        char byte = 0;
        if (::write(touched[1], "x", 1) != 1 || ::read(go[0], &byte, 1) != 1) return 1;
        ::execl("/bin/sleep", "sleep", "1000", nullptr);
        return 127;
    });
    ASSERT_GT(child, 0);
    ::close(touched[1]);
    ::close(go[0]);
    char byte = 0;
    ASSERT_EQ(::read(touched[0], &byte, 1), 1);
    ::close(touched[0]);
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    ProcFs::HeldFiles files(8);
    ASSERT_TRUE(files.read(root, child));
    std::shared_ptr<ProcFs::ProcessFiles> held = files.filesOf(child);
    ASSERT_TRUE(held);
    // The heap it touched is its own and counts whole; the program's files do not count.
    const std::optional<std::uint64_t> withHeap = ProcFs::privateBytes(ProcFs::defaultRoot, child, &held->status);
    ASSERT_TRUE(withHeap);
    EXPECT_GE(*withHeap, heap);
    EXPECT_LT(*withHeap, heap + parent + (std::uint64_t{16} << 20));
    ASSERT_TRUE(held->status.holding());

    // After the exec the heap is gone; the file held since before speaks of the program
    // it runs now, as a file opened now does.
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    ASSERT_TRUE(runsWithin(child, std::filesystem::canonical("/bin/sleep")));
    ASSERT_TRUE(sleepsWithin(child));
    const std::optional<std::uint64_t> opened = ProcFs::privateBytes(ProcFs::defaultRoot, child);
    ASSERT_TRUE(opened);
    EXPECT_LT(*opened, heap);
    EXPECT_EQ(ProcFs::privateBytes(ProcFs::defaultRoot, child, &held->status), opened);
    EXPECT_TRUE(held->status.holding());
    ::kill(child, SIGKILL);
    waitChild(child);
}

TEST(ProcFsHeldFiles, StatFilesOfEveryProcessComeBeforeOtherFiles) {
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    const std::int32_t self = ::getpid(), parent = ::getppid();
    // Room for three: two stat files held, and one kept for the stat file of a third
    // process read without one (its pid stands in the pass's list only).
    ProcFs::HeldFiles files(3);
    ASSERT_TRUE(files.read(root, self));
    ASSERT_TRUE(files.read(root, parent));
    std::vector<std::int32_t> read = {self, parent};
    std::sort(read.begin(), read.end());
    read.push_back(0x3fffffff);
    files.keepOnly(read);
    auto own = files.filesOf(self);
    ASSERT_TRUE(own);
    EXPECT_TRUE(ProcFs::status(ProcFs::defaultRoot, self, &own->status));
    EXPECT_FALSE(own->status.holding());
    EXPECT_EQ(files.held(), 2u);
    // Once no process lacks its stat file, the room left holds another file.
    read.pop_back();
    files.keepOnly(read);
    EXPECT_TRUE(ProcFs::status(ProcFs::defaultRoot, self, &own->status));
    EXPECT_TRUE(own->status.holding());
    EXPECT_EQ(files.held(), 3u);
}

// The detail reads of a pass run while its stat files are still being opened: from the
// pass's start, room stays for the stat file of every process of it.
TEST(ProcFsHeldFiles, WhileAPassRunsItsStatFilesComeBeforeOtherFiles) {
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    const std::int32_t self = ::getpid(), parent = ::getppid();
    std::vector<std::int32_t> pass = {self, parent};
    std::sort(pass.begin(), pass.end());
    ProcFs::HeldFiles files(2);
    files.reserveForPass(pass);
    ASSERT_TRUE(files.read(root, self));
    auto own = files.filesOf(self);
    ASSERT_TRUE(own);
    EXPECT_TRUE(ProcFs::status(ProcFs::defaultRoot, self, &own->status));
    EXPECT_FALSE(own->status.holding());
    ASSERT_TRUE(files.read(root, parent));
    EXPECT_EQ(files.held(), 2u);
    EXPECT_TRUE(files.holds(parent));
}

// Grown once, the descriptor table holds a holder's share beside the process's own files,
// and no descriptor is left open by the growing.
TEST(ProcFsHeldFiles, TheDescriptorTableIsGrownAtOnceWithNothingLeftOpen) {
    auto fdSize = [] {
        const std::string status = Files::read("/proc/self/status").value_or("");
        const std::size_t at = status.find("FDSize:");
        return at == std::string::npos ? 0ul : std::stoul(status.substr(at + 7));
    };
    auto openDescriptors = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
        return count;
    };
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const std::size_t wanted =
        std::min<std::size_t>(limit.rlim_cur == RLIM_INFINITY ? 1024 : limit.rlim_cur, ProcFs::HeldFiles::shareOfDescriptors() + 1024);
    const std::size_t before = openDescriptors();
    ProcFs::HeldFiles::reserveDescriptorTable();
    EXPECT_GE(fdSize(), wanted);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ProcFsHeldFiles, AFileTakenOutByOneReadLeavesTheOthersToOpenTheirOwn) {
    auto budget = std::make_shared<ProcFs::DescriptorBudget>(4);
    ProcFs::HeldFile held(budget, false);
    auto open = [] { return BeneathFiles::Descriptor(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC)); };
    held.put(open());
    EXPECT_EQ(budget->used(), 1u);
    // One read takes it out; another finds none and opens its own; the first put back
    // is held, the second closed, and the budget counts the one held.
    BeneathFiles::Descriptor first = held.take();
    EXPECT_TRUE(first);
    EXPECT_FALSE(held.take());
    EXPECT_EQ(budget->used(), 0u);
    BeneathFiles::Descriptor second = open();
    const int secondFd = second.get();
    held.put(std::move(first));
    held.put(std::move(second));
    EXPECT_EQ(budget->used(), 1u);
    EXPECT_EQ(::fcntl(secondFd, F_GETFD), -1);
}

TEST(ProcFsHeldFiles, HeldThreadFilesFollowTheThreadsOfTheProcess) {
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    ProcFs::HeldFiles files(256);
    const std::int32_t self = ::getpid();
    auto threadCount = [&] { return ProcFs::stat(root, self, false)->threads; };
    auto running = [&](ProcFs::HeldThreads* held) {
        auto own = ProcFs::stat(root, self, false);
        return ProcFs::runningThreads(ProcFs::defaultRoot, self, *own, own->threads, held);
    };
    // Two threads that never sleep, beside this one, which runs while it counts.
    std::atomic<bool> stop{false}, stopSecond{false};
    std::thread first([&] {
        while (!stop) {
        }
    });
    std::thread second([&] {
        while (!stop && !stopSecond) {
        }
    });
    ASSERT_TRUE(files.read(root, self));
    auto held = files.filesOf(self);
    ASSERT_TRUE(held);
    const std::size_t threads = static_cast<std::size_t>(threadCount());
    for (int pass = 0; pass < 2; ++pass) {  // opened, then read where they stand open
        EXPECT_GE(running(&held->threads), 3);
        EXPECT_EQ(held->threads.files.size(), threads);
        EXPECT_TRUE(held->threads.folder.holding());
    }
    // A thread that has ended is counted no more and its file is let go.
    stopSecond = true;
    second.join();
    const auto deadline = HeldClock::now() + std::chrono::seconds(30);
    while (static_cast<std::size_t>(threadCount()) == threads && HeldClock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(running(&held->threads), 2);
    EXPECT_EQ(held->threads.files.size(), threads - 1);
    EXPECT_EQ(files.held(), held->threads.files.size() + 2);  // and the stat file and the task folder
    stop = true;
    first.join();
}

TEST(ProcFsHeldFiles, AProcessThatAppearsBetweenPassesIsFoundAndAThreadIsNot) {
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    ProcFs::HeldFiles files(0);
    auto pass = [&](double now) {
        std::vector<std::int32_t> pids = files.pids(ProcFs::defaultRoot, now), read;
        for (std::int32_t pid : pids) {
            if (files.read(root, pid)) read.push_back(pid);
        }
        files.keepOnly(read);
        return read;
    };
    auto has = [](const std::vector<std::int32_t>& pids, std::int32_t pid) {
        return std::binary_search(pids.begin(), pids.end(), pid);
    };
    pass(100);
    // A thread and a process, both after the pass: the next pass knows the process only.
    std::atomic<std::int32_t> threadId{0};
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        threadId = static_cast<std::int32_t>(::gettid());
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (threadId == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    ASSERT_GT(child, 0);
    std::vector<std::int32_t> next = pass(101);
    EXPECT_TRUE(has(next, child));
    EXPECT_FALSE(has(next, threadId));
    EXPECT_TRUE(has(next, ::getpid()));
    // Ended and reaped: gone from the pass after.
    ::kill(child, SIGKILL);
    waitChild(child);
    EXPECT_FALSE(has(pass(102), child));
    stop = true;
    thread.join();
}
