/*
 * Measures real child processes with JobProbe and checks the tree, CPU time, storage writes,
 * output size, footprint and stop states it reports. Children tell over a pipe when they are
 * ready, so a sample is taken only once there is something to find. CPU and storage are checked
 * against lower bounds, because a loaded machine may add to them or take longer to reach them.
 */
#include "VantorCore/Queue/JobProbe.hpp"

#include "LiveProcesses.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <memory>

namespace jobProbeSampleTest {
namespace {

constexpr std::uint64_t second = 1'000'000'000;

// Passed as a given held set, so sample does not have to work one out from the sources.
const std::set<std::int32_t> nobody;

JobProbe::HeldSources noSources(const std::filesystem::path& folder) {
    return JobProbe::HeldSources{folder, [] { return std::set<std::int32_t>{}; }};
}

// Spins until this process has used `seconds` of CPU time, however busy the machine is.
void burnCpu(double seconds) {
    // This clock counts processor time and not elapsed time, so time spent waiting for a processor
    // does not count as work done.
    auto used = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const double until = used() + seconds;
    // Volatile keeps the compiler from dropping a loop whose result nobody reads.
    volatile std::uint64_t spin = 0;
    while (used() < until) spin = spin + 1;
}

// Reads one pid that a child writes to the pipe.
pid_t readPid(int fd) {
    pid_t pid = 0;
    return ::read(fd, &pid, sizeof pid) == sizeof pid ? pid : -1;
}

TEST(JobProbeSample, TheTreeIsTheRootThenItsDescendantsAndTheirCpuCounts) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    LiveChild root([&] {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::write(ready[1], &(grandchild = ::getpid()), sizeof grandchild);
            // Runs without end, so the grandchild never falls through into its parent's code
            // below.
            for (;;) burnCpu(1);
        }
        // The root itself sleeps, so the growth in CPU time measured later comes from the
        // grandchild.
        pauseForever();
    });
    // Blocks until the grandchild has written its pid, so it exists before the first sample.
    const pid_t busy = readPid(ready[0]);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_GT(busy, 0);

    TestFolder folder;
    JobProbe::TreeSample first = JobProbe::sample(root.pid(), {}, nobody, noSources(folder.path()));
    EXPECT_EQ(first.tree, (std::vector<std::int32_t>{root.pid(), busy}));
    // The spinning grandchild's CPU shows in the tree's total, however loaded the machine.
    JobProbe::TreeSample second = first;
    // Both samples are equal at first, so the body runs at least once and the uptime check below
    // has a pause to measure. It gives up after 600 pauses of 100 ms, about a minute, or stops as
    // soon as 0.1 s of CPU time has been added.
    for (int i = 0; i < 600 && second.sample.cpuNanos - first.sample.cpuNanos < 100'000'000u; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        second = JobProbe::sample(root.pid(), {}, nobody, noSources(folder.path()));
    }
    EXPECT_GE(second.sample.cpuNanos - first.sample.cpuNanos, 100'000'000u);
    EXPECT_GE(second.sample.uptime - first.sample.uptime, 0.099);  // at least one pause between them
    EXPECT_FALSE(second.sample.stopped);
    // No descriptors were watched, so there is no size at all, which differs from a size of 0.
    EXPECT_FALSE(second.sample.outputBytes);
}

// A child that does `work`, tells that it is done and then waits; null when it did not
// tell.
std::unique_ptr<LiveChild> afterWork(const std::function<void()>& work) {
    int done[2];
    if (::pipe(done) != 0) return nullptr;
    // Capturing by reference is fine here: the fork happens inside the constructor, and the child
    // works on its own copy of this stack frame, which it never leaves.
    auto child = std::make_unique<LiveChild>([&] {
        work();
        char byte = 1;
        if (::write(done[1], &byte, 1) != 1) ::_exit(3);
        // The child has to stay alive, since its counters are read from outside after this
        // function returns.
        pauseForever();
    });
    char byte = 0;
    const bool told = ::read(done[0], &byte, 1) == 1;
    ::close(done[0]);
    ::close(done[1]);
    // When the child did not tell, `child` is destroyed on return, which kills and reaps it.
    return told ? std::move(child) : nullptr;
}

TEST(JobProbeSample, CpuOfChildrenThatEndedAndWereWaitedForCounts) {
    // The kernel adds a worker's CPU time to its parent only once the parent has waited for it, so
    // the waitpid comes before the report.
    auto root = afterWork([] {
        pid_t worker = ::fork();
        if (worker == 0) {
            burnCpu(0.3);
            ::_exit(0);
        }
        ::waitpid(worker, nullptr, 0);
    });
    ASSERT_TRUE(root);
    TestFolder folder;
    JobProbe::TreeSample s = JobProbe::sample(root->pid(), {}, nobody, noSources(folder.path()));
    EXPECT_EQ(s.tree, (std::vector<std::int32_t>{root->pid()}));
    // A quarter second is 250,000,000 ns against the 300,000,000 burned, which leaves room for
    // coarse accounting.
    EXPECT_GE(s.sample.cpuNanos, second / 4);
}

TEST(JobProbeSample, BytesWrittenToStorageCount) {
    TestFolder folder;
    const std::string file = (folder / "written").string();
    auto root = afterWork([&] {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::string block(1 << 20, 'x');
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) ::_exit(4);
        ::fsync(fd);
        ::close(fd);
    });
    ASSERT_TRUE(root);
    JobProbe::TreeSample s = JobProbe::sample(root->pid(), {}, nobody, noSources(folder.path()));
    EXPECT_GE(s.sample.diskBytes, 1u << 20);
}

TEST(JobProbeSample, OutputIsTheSizeOfTheWatchedRegularFiles) {
    TestFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "out", "hello"));
    ASSERT_TRUE(Files::writeAtomically(folder / "err", "ab"));
    int out = ::open((folder / "out").c_str(), O_RDONLY | O_CLOEXEC);
    int err = ::open((folder / "err").c_str(), O_RDONLY | O_CLOEXEC);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);

    EXPECT_EQ(JobProbe::fileSize(out), 5u);
    EXPECT_FALSE(JobProbe::fileSize(pipeFds[1]));
    EXPECT_FALSE(JobProbe::fileSize(-1));

    const std::int32_t self = ::getpid();
    // The pipe is passed over and does not spoil the sum: 5 bytes of "hello" and 2 of "ab" make 7.
    EXPECT_EQ(JobProbe::sample(self, {out, err, pipeFds[1]}, nobody, noSources(folder.path())).sample.outputBytes, 7u);
    // Watched descriptors none of which is a file still give a size: 0.
    EXPECT_EQ(JobProbe::sample(self, {pipeFds[1]}, nobody, noSources(folder.path())).sample.outputBytes, 0u);
    for (int fd : {out, err, pipeFds[0], pipeFds[1]}) ::close(fd);
}

TEST(JobProbeSample, FootprintAddsWhatCanBeRead) {
    LiveChild idle([] { pauseForever(); });
    // Once asleep in pause() the child stops changing its memory, which the exact comparison of
    // two readings below depends on.
    ASSERT_TRUE(waitUntil([&] { return processState(idle.pid()) == 'S'; }));
    const std::uint64_t own = JobProbe::footprint({idle.pid()});
    EXPECT_GT(own, 0u);
    EXPECT_EQ(JobProbe::footprint({0x3fffffff}), 0u);
    // Pids are not made unique: the same process listed twice counts twice, and the unreadable one
    // between adds 0.
    EXPECT_EQ(JobProbe::footprint({idle.pid(), 0x3fffffff, idle.pid()}), 2 * own);
}

TEST(JobProbeSample, ProcessStatesShowStoppedProcesses) {
    LiveChild sleeper([] { pauseForever(); });
    ::kill(sleeper.pid(), SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return processState(sleeper.pid()) == 'T'; }));
    JobProbe::ProcessStates table = JobProbe::processStates(ProcFs::defaultRoot);
    // Must come before the lookups below, because operator[] would insert an empty entry for a
    // missing pid.
    ASSERT_TRUE(table.count(sleeper.pid()));
    EXPECT_TRUE(table[sleeper.pid()].stopped);
    EXPECT_EQ(table[sleeper.pid()].ppid, ::getpid());
    EXPECT_FALSE(table[::getpid()].stopped);
    // The root is a parameter, so a folder without process entries gives an empty table and no
    // error.
    TestFolder empty;
    EXPECT_TRUE(JobProbe::processStates(empty.path()).empty());
}

}  // namespace

}  // namespace jobProbeSampleTest
