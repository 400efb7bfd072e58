#include "Platform/ProcFs.hpp"
#include "Platform/ProcSockets.hpp"

#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

const std::filesystem::path table = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "table";
const std::filesystem::path ports = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "ports";

std::string statLine(const std::string& head) {
    return head + " S 7 1 1 0 -1 4194304 10 0 0 0 150 50 7 3 20 0 1 0 12345 1000 10\n";
}

}  // namespace

TEST(ProcFsStat, NamesWithSpacesAndParenthesesEndAtTheLastParenthesis) {
    struct Case {
        std::string head;
        std::string comm;
    };
    for (const Case& c : {Case{"100 (Tavrin Kelvane)", "Tavrin Kelvane"}, Case{"5 (a) (b)", "a) (b"},
                          Case{"6 ())", ")"}, Case{"8 ()", ""}, Case{"9 (x) 1 2 3 (y)", "x) 1 2 3 (y"}}) {
        auto s = ProcFs::parseStat(statLine(c.head));
        ASSERT_TRUE(s) << c.head;
        EXPECT_EQ(s->comm, c.comm) << c.head;
        EXPECT_EQ(s->state, 'S') << c.head;
        EXPECT_EQ(s->ppid, 7) << c.head;
        EXPECT_EQ(s->utimeTicks, 150u) << c.head;
        EXPECT_EQ(s->stimeTicks, 50u) << c.head;
        EXPECT_EQ(s->cutimeTicks, 7u) << c.head;
        EXPECT_EQ(s->cstimeTicks, 3u) << c.head;
        EXPECT_EQ(s->startTicks, 12345u) << c.head;
        EXPECT_FALSE(s->kernelThread()) << c.head;
    }
}

TEST(ProcFsStat, DamagedTextsDoNotParse) {
    for (std::string text : {std::string(""), std::string("12 (cut short) S 1 2 3"), std::string("12 no parentheses S 1"),
                             std::string("x (name) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 0 0"),
                             std::string("12 (name) S one 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 0 0")}) {
        EXPECT_FALSE(ProcFs::parseStat(text)) << text;
    }
}

TEST(ProcFsStat, KernelThreadsCarryTheKernelThreadFlag) {
    auto kthreadd = ProcFs::stat(table, 2);
    ASSERT_TRUE(kthreadd);
    EXPECT_TRUE(kthreadd->kernelThread());
    auto init = ProcFs::stat(table, 1);
    ASSERT_TRUE(init);
    EXPECT_FALSE(init->kernelThread());
}

TEST(ProcFsStatus, MemoryLinesReadInBytesAndTheRealUid) {
    auto s = ProcFs::status(table, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->realUid, 1000u);
    EXPECT_EQ(s->vmRss, 2048u * 1024);
    EXPECT_EQ(s->rssAnon, 1024u * 1024);
    EXPECT_EQ(s->rssShmem, 512u * 1024);
    EXPECT_EQ(s->vmSwap, 256u * 1024);
    EXPECT_EQ(s->threads, 3);

    auto kernel = ProcFs::status(table, 2);
    ASSERT_TRUE(kernel);
    EXPECT_FALSE(kernel->vmRss);

    auto ids = ProcFs::parseStatus("Uid:\t501\t0\t0\t0\n");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->realUid, 501u);  // the real uid, not the effective one
}

TEST(ProcFsFiles, ExecutableLosesTheDeletedSuffixAndCommandLineSplitsAtNul) {
    EXPECT_EQ(ProcFs::executable(table, 100), "/opt/tavrin/tavrin-kelvane");
    EXPECT_FALSE(ProcFs::executable(table, 2));
    EXPECT_EQ(ProcFs::commandLine(table, 100), (std::vector<std::string>{"/opt/tavrin/tavrin-kelvane", "--background"}));
    EXPECT_EQ(ProcFs::commandLine(table, 2), std::vector<std::string>{});
    EXPECT_FALSE(ProcFs::commandLine(table, 4242));
    EXPECT_EQ(ProcFs::splitCommandLine(std::string_view("a\0\0b", 4)), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(ProcFs::splitCommandLine("no terminator"), std::vector<std::string>{"no terminator"});
}

TEST(ProcFsFiles, CountersOfOneProcess) {
    auto io = ProcFs::io(table, 100);
    ASSERT_TRUE(io);
    EXPECT_EQ(io->readBytes, 4096u);
    EXPECT_EQ(io->writeBytes, 8192u);
    EXPECT_FALSE(ProcFs::io(table, 1));

    auto own = ProcFs::stat(table, 100);
    ASSERT_TRUE(own);
    // Two of the three tasks are in state R; the process's own state is S.
    EXPECT_EQ(ProcFs::runningThreads(table, 100, *own, 3), 2);
    // A single-threaded process answers from its own state.
    EXPECT_EQ(ProcFs::runningThreads(table, 1, *ProcFs::stat(table, 1), 1), 0);

    EXPECT_EQ(ProcFs::privateBytes(table, 100), (300u + 700u + 24u) * 1024);
    EXPECT_FALSE(ProcFs::privateBytes(table, 1));
    EXPECT_FALSE(ProcFs::parsePrivateBytes("Rss: 5 kB\n"));

    EXPECT_EQ(ProcFs::bootTime(table), 1700000000u);
}

TEST(ProcFsFiles, PidsAreTheNumericEntriesAboveZero) {
    auto pids = ProcFs::pids(table);
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 2, 100, 200, 201}));
}

TEST(ProcFsFiles, LiveProcessReadsItself) {
    auto self = ProcFs::stat(ProcFs::defaultRoot, ::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->pid, ::getpid());
    EXPECT_EQ(self->ppid, ::getppid());
    EXPECT_EQ(self->state, 'R');
    auto status = ProcFs::status(ProcFs::defaultRoot, ::getpid());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->realUid, ::getuid());
    EXPECT_TRUE(status->vmRss);
}

TEST(ProcFsStatFiles, AHeldFileReadsItsProcessAfreshUntilTheProcessEnds) {
    pid_t child = startChild([] {
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
        return 0;
    });
    ASSERT_GT(child, 0);
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    ProcFs::StatFiles files(8);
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

TEST(ProcFsStatFiles, NoMoreThanTheLimitAreHeldAndThoseOfUnlistedPidsAreLetGo) {
    const ProcFs::OpenRoot root(ProcFs::defaultRoot);
    const std::int32_t self = ::getpid(), parent = ::getppid();
    ProcFs::StatFiles none(0);
    EXPECT_EQ(none.read(root, self)->pid, self);
    EXPECT_EQ(none.held(), 0u);

    ProcFs::StatFiles one(1);
    EXPECT_EQ(one.read(root, self)->pid, self);
    EXPECT_EQ(one.read(root, parent)->pid, parent);
    EXPECT_EQ(one.held(), 1u);
    one.keepOnly({parent});
    EXPECT_EQ(one.held(), 0u);
}

TEST(ProcFsStatFiles, TheRootIsListedAgainOnlyOnceAPidWasHandedOutOrTheListIsOld) {
    TestFolder dir;
    const std::filesystem::path root = dir / "proc";
    auto lastPidIs = [&](int pid) {
        ASSERT_TRUE(Files::writeAtomically(root / "loadavg", "0.10 0.20 0.30 1/90 " + std::to_string(pid) + "\n"));
    };
    auto start = [&](int pid) {
        ASSERT_TRUE(Files::createDirectories(root / std::to_string(pid)));
        ASSERT_TRUE(Files::writeAtomically(root / std::to_string(pid) / "stat", statLine(std::to_string(pid) + " (p)")));
    };
    ASSERT_TRUE(Files::createDirectories(root));
    std::filesystem::create_directory_symlink(std::to_string(::getpid()), root / "self");
    lastPidIs(500);
    start(10);
    start(20);
    const ProcFs::OpenRoot open(root);
    ProcFs::StatFiles files(0);  // a fixture's files are read afresh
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
    ProcFs::StatFiles other(0);
    EXPECT_EQ(other.pids(root, 200), (Pids{10, 30, 40, 60}));
    start(50);
    EXPECT_EQ(other.pids(root, 203), (Pids{10, 30, 40, 50, 60}));
}

TEST(ProcFsSockets, ListeningRowsOfBothTablesWithTheirAddresses) {
    auto sockets = ProcSockets::listeningTcp(ports);
    ASSERT_EQ(sockets.size(), 5u);  // the established row is left out
    struct Expect {
        std::uint64_t inode;
        int port;
        bool ipv6;
        bool localOnly;
    };
    const Expect expected[] = {{5001, 3000, false, true}, {5002, 8080, false, false}, {5004, 22, false, false},
                               {6001, 3000, true, true},  {6002, 5173, true, false}};
    for (size_t i = 0; i < sockets.size(); ++i) {
        EXPECT_EQ(sockets[i].inode, expected[i].inode);
        EXPECT_EQ(sockets[i].port, expected[i].port);
        EXPECT_EQ(sockets[i].ipv6, expected[i].ipv6);
        EXPECT_EQ(sockets[i].localOnly(), expected[i].localOnly) << sockets[i].inode;
    }
}

TEST(ProcFsSockets, LoopbackMeansExactlyOneAddress) {
    ProcSockets::ListeningSocket s;
    s.address = {127, 0, 0, 2};
    EXPECT_FALSE(s.localOnly());
    s.ipv6 = true;
    s.address = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    EXPECT_TRUE(s.localOnly());
    s.address = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_FALSE(s.localOnly());
}

TEST(ProcFsSockets, SocketLinksInDescriptorOrder) {
    // fd 3, 5 and 10 are sockets, fd 4 is a file; 10 sorts after 5, not after 1.
    EXPECT_EQ(ProcFs::socketInodes(ports, 10), (std::vector<std::uint64_t>{6001, 5003, 5001}));
    EXPECT_EQ(ProcFs::socketInodes(ports, 99), std::vector<std::uint64_t>{});
}
