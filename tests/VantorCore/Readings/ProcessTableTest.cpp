#include "VantorCore/Readings/ProcessTable.hpp"

#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace processTableTest {
namespace {

const std::filesystem::path table = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "table";

std::uint64_t nanosOfTicks(std::uint64_t ticks) {
    return ticks * 1'000'000'000ULL / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
}

ProcessMap readFixture(const TestFolder& dir, ProcessTable::State& state) {
    ProcessTable::Source source;
    source.procRoot = table;
    source.hungFile = dir / "hung-v2.json";
    source.ownUid = 1000;
    source.state = &state;
    return ProcessTable::read(2.0, source);
}

}  // namespace

TEST(ProcessTableArguments, JoinedAndCutAtFourHundredCharacters) {
    EXPECT_EQ(ProcessTable::joinArguments({}), "");
    EXPECT_EQ(ProcessTable::joinArguments({"a", "", "b"}), "a  b");

    std::string exactly(400, 'x');
    EXPECT_EQ(ProcessTable::joinArguments({exactly}), exactly);
    // 200 + space + 200 = 401 characters.
    EXPECT_EQ(ProcessTable::joinArguments({std::string(200, 'a'), std::string(200, 'b')}),
              std::string(200, 'a') + " " + std::string(199, 'b') + "…");

    // Characters, not bytes: 400 two-byte letters stay whole, 401 are cut between letters.
    std::string letters;
    for (int i = 0; i < 400; ++i) letters += "é";
    EXPECT_EQ(ProcessTable::joinArguments({letters}), letters);
    std::string cut = ProcessTable::joinArguments({letters + "é"});
    EXPECT_EQ(cut, letters + "…");
}

TEST(ProcessTableFixture, FullReadOfOwnOtherUserKernelAndOddlyNamedProcesses) {
    TestFolder dir;
    ProcessTable::State state;
    ProcessMap map = readFixture(dir, state);
    std::vector<std::int32_t> pids;
    for (const auto& [pid, r] : map) pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    ASSERT_EQ(pids, (std::vector<std::int32_t>{1, 2, 100, 200, 201}));

    const ProcessReading& own = map.at(100);
    EXPECT_EQ(own.ppid, 1);
    EXPECT_EQ(own.uid, 1000u);
    EXPECT_EQ(own.commandName, "Tavrin Kelvane");
    EXPECT_EQ(own.path, "/opt/tavrin/tavrin-kelvane");
    EXPECT_EQ(own.name, "tavrin-kelvane");
    EXPECT_EQ(own.arguments, "/opt/tavrin/tavrin-kelvane --background");
    EXPECT_EQ(own.argumentZero, "/opt/tavrin/tavrin-kelvane");
    EXPECT_EQ(own.startTicks, 12345u);
    EXPECT_EQ(own.startTime, 1700000000u + 12345u / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(own.cpuNanos, nanosOfTicks(200));
    EXPECT_EQ(own.footprintBytes, (1024u + 512u + 256u) * 1024);
    EXPECT_EQ(own.residentBytes, 2048u * 1024);
    EXPECT_EQ(own.diskReadBytes, 4096u);
    EXPECT_EQ(own.diskWriteBytes, 8192u);
    EXPECT_EQ(own.readyThreads, 2);
    EXPECT_EQ(own.privateBytes, (1024u + 256u) * 1024);  // RssAnon + VmSwap of the status read
    EXPECT_EQ(own.responsiblePid, 100);
    EXPECT_FALSE(own.kernelThread);

    // Another user's process: counters yes, path and arguments never.
    const ProcessReading& other = map.at(1);
    EXPECT_EQ(other.path, "");
    EXPECT_EQ(other.arguments, "");
    EXPECT_EQ(other.name, "init");
    EXPECT_TRUE(other.cpuNanos);
    EXPECT_FALSE(other.diskReadBytes);

    const ProcessReading& kernel = map.at(2);
    EXPECT_TRUE(kernel.kernelThread);
    EXPECT_EQ(kernel.name, "kthreadd");
    EXPECT_FALSE(kernel.footprintBytes);
    EXPECT_FALSE(kernel.privateBytes);

    // Parentheses inside the name and bytes that are not UTF-8, repaired.
    const ProcessReading& odd = map.at(200);
    EXPECT_EQ(odd.commandName, "a) (b\uFFFD");
    EXPECT_EQ(odd.name, "a) (b\uFFFD");
    EXPECT_EQ(odd.arguments, "café x\uFFFDy");
    EXPECT_EQ(odd.path, "");  // no exe link

    // Nothing hung, so nothing was written.
    EXPECT_FALSE(std::filesystem::exists(dir / "hung-v2.json"));
    EXPECT_TRUE(state.hung().empty());
}

TEST(ProcessTableFixture, AnIdleProcessKeepsItsFiguresAndANewProgramIsReadAfresh) {
    TestFolder dir;
    const std::filesystem::path root = dir / "proc";
    std::filesystem::copy(table, root, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    ProcessTable::State state;
    ProcessTable::Source source;
    source.procRoot = root;
    source.hungFile = dir / "hung-v2.json";
    source.ownUid = 1000;
    source.state = &state;
    const ProcessMap first = ProcessTable::read(2.0, source);
    ASSERT_TRUE(first.count(100));

    // Its CPU ticks did not move, so nothing but its stat is read again: with every other
    // file of it gone, it still shows all it showed, its user included. None of its three
    // threads ran.
    for (const char* file : {"status", "io", "cmdline", "exe"}) std::filesystem::remove(root / "100" / file);
    std::filesystem::remove_all(root / "100" / "task");
    const ProcessMap second = ProcessTable::read(2.0, source);
    ASSERT_TRUE(second.count(100));
    // Its private memory goes untold: that comes only with a status read in the pass.
    ProcessReading expected = first.at(100);
    expected.readyThreads = 0;
    EXPECT_TRUE(expected.privateBytes);
    expected.privateBytes.reset();
    EXPECT_EQ(second.at(100), expected);

    // It started another program (the kernel's name for it changed), still without using
    // a clock tick: its program and arguments are read again.
    std::filesystem::remove_all(root / "100");
    std::filesystem::copy(table / "100", root / "100", std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    std::string stat = *Files::read(root / "100" / "stat");
    stat.replace(stat.find("(Tavrin Kelvane)"), 16, "(helper)");
    ASSERT_TRUE(Files::writeAtomically(root / "100" / "stat", stat));
    ASSERT_TRUE(Files::writeAtomically(root / "100" / "cmdline", std::string("helper\0--once\0", 14)));
    const ProcessMap third = ProcessTable::read(2.0, source);
    ASSERT_TRUE(third.count(100));
    EXPECT_EQ(third.at(100).commandName, "helper");
    EXPECT_EQ(third.at(100).arguments, "helper --once");
    EXPECT_EQ(third.at(100).argumentZero, "helper");
    EXPECT_EQ(third.at(100).readyThreads, 2);
}

TEST(ProcessTableFixture, SingleReadsAndSmallQueries) {
    auto own = ProcessTable::read(100, table, 1000u);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name, "tavrin-kelvane");
    EXPECT_EQ(own->readyThreads, 2);
    auto other = ProcessTable::read(1, table, 1000u);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->path, "");
    EXPECT_EQ(other->arguments, "");
    EXPECT_FALSE(ProcessTable::read(4242, table, 1000u));

    auto basic = ProcessTable::basic(100, table);
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->name, "Tavrin Kelvane");
    EXPECT_EQ(basic->path, "");
    EXPECT_FALSE(basic->cpuNanos);
    EXPECT_FALSE(basic->readyThreads);
    EXPECT_EQ(basic->responsiblePid, 100);
    EXPECT_FALSE(ProcessTable::basic(0, table));

    EXPECT_EQ(ProcessTable::privateBytes(100, table), (1024u + 256u) * 1024);
    EXPECT_FALSE(ProcessTable::privateBytes(2, table));
    EXPECT_FALSE(ProcessTable::privateBytes(0, table));
}

// A walk of parents reads which program each runs as the single read does, without the
// counters.
TEST(ProcessTableFixture, AProgramReadTellsWhatTheSingleReadTellsOfTheProgram) {
    ProcessTable::ProgramRead walk;
    walk.procRoot = table;
    walk.procFileSystem = ProcFs::isProcFileSystem(table);
    walk.ownUid = 1000u;
    for (std::int32_t pid : {100, 1}) {
        auto program = ProcessTable::readProgram(pid, walk);
        auto whole = ProcessTable::read(pid, table, 1000u);
        ASSERT_TRUE(program && whole) << pid;
        EXPECT_EQ(program->name, whole->name);
        EXPECT_EQ(program->commandName, whole->commandName);
        EXPECT_EQ(program->path, whole->path);
        EXPECT_EQ(program->arguments, whole->arguments);
        EXPECT_EQ(program->argumentZero, whole->argumentZero);
        EXPECT_EQ(program->ppid, whole->ppid);
        EXPECT_EQ(program->uid, whole->uid);
        EXPECT_FALSE(program->residentBytes);
        EXPECT_FALSE(program->diskReadBytes);
    }
    EXPECT_FALSE(ProcessTable::readProgram(4242, walk));
    EXPECT_FALSE(ProcessTable::readProgram(0, walk));
}

TEST(ProcessTableBundles, OutermostAppBundle) {
    EXPECT_EQ(ProcessTable::outermostBundle("/Applications/Outer.app/Contents/Frameworks/Inner.framework/Helpers/Inner.app/Contents/MacOS/Inner"),
              "/Applications/Outer.app");
    EXPECT_EQ(ProcessTable::outermostBundle("/Applications/Plain.app"), "/Applications/Plain.app");
    EXPECT_EQ(ProcessTable::outermostBundle("/usr/bin/node"), std::nullopt);
    EXPECT_EQ(ProcessTable::outermostBundle("/usr/bin/node"), std::nullopt);  // asked again: the same answer
    EXPECT_EQ(ProcessTable::outermostBundle("/opt/x.APP/y"), std::nullopt);   // case-sensitive
}

TEST(ProcessTableLive, ReadsThisProcess) {
    auto pids = ProcessTable::allPids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
    EXPECT_TRUE(std::all_of(pids.begin(), pids.end(), [](std::int32_t p) { return p > 0; }));

    auto self = ProcessTable::read(::getpid());
    ASSERT_TRUE(self);
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(self->path, exe);
    EXPECT_EQ(self->uid, ::getuid());
    EXPECT_FALSE(self->arguments.empty());
    EXPECT_TRUE(self->cpuNanos);
    EXPECT_TRUE(self->footprintBytes);
    EXPECT_GE(self->readyThreads.value_or(0), 1);  // this thread is running
    EXPECT_GT(ProcessTable::privateBytes(::getpid()).value_or(0), 0u);

    // A pid that does not exist.
    EXPECT_FALSE(ProcessTable::read(std::int32_t{0x3fffffff}));
}

TEST(ProcessTableLive, HeldStatFilesFollowTheTableAndAreLetGoWhenTheirProcessesEnd) {
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    ASSERT_GT(child, 0);
    TestFolder dir;
    ProcessTable::State state;
    ProcFs::HeldFiles files;
    ProcessTable::Source source;
    source.hungFile = dir / "hung-v2.json";
    source.state = &state;
    source.heldFiles = &files;

    ProcessMap first = ProcessTable::read(2.0, source);
    ASSERT_TRUE(first.count(child));
    if (!files.holds(child)) {
        ::kill(child, SIGKILL);
        waitChild(child);
        GTEST_SKIP() << "more processes than this test may hold files for";
    }
    // Read again through the held files: the same process with the same figures.
    ProcessMap second = ProcessTable::read(2.0, source);
    ASSERT_TRUE(second.count(child));
    EXPECT_EQ(second.at(child).startTicks, first.at(child).startTicks);
    EXPECT_EQ(second.at(child).ppid, ::getpid());
    EXPECT_EQ(second.at(child).path, first.at(child).path);

    // Once it has ended and been reaped its pid is no longer listed, and its file is let go.
    ::kill(child, SIGKILL);
    waitChild(child);
    ProcessMap third = ProcessTable::read(2.0, source);
    EXPECT_FALSE(third.count(child));
    EXPECT_FALSE(files.holds(child));
}

// The user of every process of a live table is the one the kernel gives its folder (its
// effective user), whether the details told it or, for those the pass did not wait for,
// the pass decided it itself; the processes of this one's pid namespace say so.
TEST(ProcessTableLive, EveryProcessHasItsOwnUserWhetherOrNotItsDetailsArrived) {
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    ASSERT_GT(child, 0);
    TestFolder dir;
    ProcessTable::State state;
    ProcFs::HeldFiles files;
    ProcessTable::Source source;
    source.hungFile = dir / "hung-v2.json";
    source.state = &state;
    source.heldFiles = &files;
    // First a pass that waits for no details (most arrive late), then one that waits.
    for (double deadline : {0.0, 2.0}) {
        ProcessMap table = ProcessTable::read(deadline, source);
        ASSERT_TRUE(table.count(child)) << deadline;
        EXPECT_EQ(table.at(child).uid, ::getuid()) << deadline;
        std::size_t compared = 0;
        for (const auto& [pid, r] : table) {
            struct stat folder {};
            if (::stat(("/proc/" + std::to_string(pid)).c_str(), &folder) != 0) continue;  // ended since
            std::optional<ProcessReading> now = ProcessTable::basic(pid);
            if (!now || now->startTicks != r.startTicks) continue;  // another process by now
            EXPECT_EQ(r.uid, folder.st_uid) << "pid " << pid << " deadline " << deadline;
            ++compared;
        }
        EXPECT_GT(compared, 1u);
    }
    // Waited for, the child's details name its program and its namespace, this one's.
    ProcessMap table = ProcessTable::read(5.0, source);
    ASSERT_TRUE(table.count(child));
    EXPECT_FALSE(table.at(child).path.empty());
    EXPECT_NE(table.at(child).nestedPidNamespace, std::optional<bool>(true));
    ::kill(child, SIGKILL);
    waitChild(child);
}

TEST(ProcessTableLive, BusyChildShowsAboutOneCoreOverTwoReads) {
    ChildGuard child = startChild([] {
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
        return 0;
    });
    ASSERT_GT(child, 0);
    TestFolder dir;
    ProcessTable::State state;
    ProcessTable::Source source;
    source.hungFile = dir / "hung-v2.json";
    source.state = &state;

    // The kernel's own CPU clock of the child is the independent measure: on a busy
    // machine the child gets less than a core, and the table must say what it got.
    clockid_t childClock{};
    ASSERT_EQ(::clock_getcpuclockid(child, &childClock), 0);
    auto cpuSeconds = [&] {
        timespec ts{};
        ::clock_gettime(childClock, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    };

    // A full read takes long on a loaded machine (and longer sanitized): the kernel's count
    // is taken on both sides of each read, and the table's figure must lie between the
    // time counted from the end of the first read to the start of the second and that
    // from the start of the first to the end of the second.
    const auto start = std::chrono::steady_clock::now();
    const double beforeFirst = cpuSeconds();
    ProcessMap first = ProcessTable::read(2.0, source);
    const double afterFirst = cpuSeconds();
    // A second at least, longer while a crowded machine gives the child little time.
    const auto wakeUp = std::chrono::steady_clock::now();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() - wakeUp < std::chrono::seconds(1) ||
             (cpuSeconds() - afterFirst < 0.2 && std::chrono::steady_clock::now() - wakeUp < std::chrono::seconds(20)));
    const double beforeSecond = cpuSeconds();
    ProcessMap second = ProcessTable::read(2.0, source);
    const double afterSecond = cpuSeconds();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(child, SIGKILL);
    waitChild(child);

    ASSERT_TRUE(first.count(child) && second.count(child));
    ASSERT_TRUE(first.at(child).cpuNanos && second.at(child).cpuNanos);
    const double told = static_cast<double>(*second.at(child).cpuNanos - *first.at(child).cpuNanos) / 1e9;
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));  // the stat file counts in ticks
    EXPECT_GT(beforeSecond - afterFirst, 0.1) << "the child hardly ran";
    EXPECT_GE(told, beforeSecond - afterFirst - 2 * tick);
    EXPECT_LE(told, afterSecond - beforeFirst + 2 * tick);
    EXPECT_LT(told, wall + 2 * tick);  // one thread: never more than one core
    // The full read names the child after its executable and knows its parent.
    EXPECT_EQ(second.at(child).ppid, ::getpid());
    EXPECT_EQ(second.at(child).path, ProcessTable::read(::getpid())->path);
}

}  // namespace processTableTest
