/*
 * Checks the readers of /proc against damaged and unusual texts, against fixture folders laid out
 * like /proc, and against the running process. The stat, status, file and counter tests use the
 * process fixture, and the socket tests use the one with the network tables. Throughout, a value
 * that cannot be had must come back empty and not as zero, because callers would take a zero for a
 * measurement. Figures of the live process are compared with what the system calls say.
 */
#include "Platform/ProcFs.hpp"
#include "Platform/ProcSockets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

// These roots take the place of /proc, so the expected figures below are those of the fixture
// files and change with them.
const std::filesystem::path table = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "table";
const std::filesystem::path ports = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "ports";

// Adds the same valid fields after any pid and name, so that each head must give the same figures
// and only the name differs.
std::string statLine(const std::string& head) {
    return head + " S 7 1 1 0 -1 4194304 10 0 0 0 150 50 7 3 20 0 1 0 12345 1000 10\n";
}

}  // namespace

TEST(ProcFsStat, NamesWithSpacesAndParenthesesEndAtTheLastParenthesis) {
    struct Case {
        std::string head;
        std::string comm;
    };
    // In "9 (x) 1 2 3 (y)" a parser that stopped at the first closing parenthesis would take 1 for
    // the state and shift every later field. A process may choose its own name, so such heads can
    // occur.
    for (const Case& c : {Case{"100 (Tavrin Kelvane)", "Tavrin Kelvane"}, Case{"5 (a) (b)", "a) (b"},
                          Case{"6 ())", ")"}, Case{"8 ()", ""}, Case{"9 (x) 1 2 3 (y)", "x) 1 2 3 (y"}}) {
        auto s = ProcFs::parseStat(statLine(c.head));
        ASSERT_TRUE(s) << c.head;
        EXPECT_EQ(s->comm, c.comm) << c.head;
        EXPECT_EQ(s->state, 'S') << c.head;
        EXPECT_EQ(s->ppid, 7) << c.head;
        EXPECT_EQ(s->pgrp, 1) << c.head;
        EXPECT_EQ(s->utimeTicks, 150u) << c.head;
        EXPECT_EQ(s->stimeTicks, 50u) << c.head;
        EXPECT_EQ(s->cutimeTicks, 7u) << c.head;
        EXPECT_EQ(s->cstimeTicks, 3u) << c.head;
        EXPECT_EQ(s->startTicks, 12345u) << c.head;
        EXPECT_FALSE(s->kernelThread()) << c.head;
    }
}

TEST(ProcFsStat, DamagedTextsDoNotParse) {
    // In order: no text, too few fields, no parentheses, a pid that is no number, and a parent pid
    // that is no number. The last two have all the other fields, so only the number check can
    // reject them.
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
    // The file gives these sizes in kB, so 2048 becomes 2048 * 1024 bytes.
    EXPECT_EQ(s->vmRss, 2048u * 1024);
    EXPECT_EQ(s->rssAnon, 1024u * 1024);
    EXPECT_EQ(s->rssShmem, 512u * 1024);
    EXPECT_EQ(s->vmSwap, 256u * 1024);
    EXPECT_EQ(s->threads, 3);

    auto kernel = ProcFs::status(table, 2);
    ASSERT_TRUE(kernel);
    // A kernel thread has no memory of its own: its status still parses, but the size stays empty.
    EXPECT_FALSE(kernel->vmRss);

    // The Uid line alone is enough for a result; the other lines are optional.
    auto ids = ProcFs::parseStatus("Uid:\t501\t0\t0\t0\n");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->realUid, 501u);  // the real uid, not the effective one
}

TEST(ProcFsStatus, PidNamespacesCountTheNSpidEntries) {
    struct Case {
        const char* text;
        std::optional<std::size_t> namespaces;
    } cases[] = {
        {"Name:\tsleep\nNSpid:\t4242\n", 1},           // a process of the root's own namespace
        {"Name:\tpaint\nNSpid:\t4242\t2\n", 2},        // pid 2 of a sandbox's namespace
        {"Name:\tsh\nNSpid:\t4242\t7\t1\n", 3},      // a namespace nested in a nested one
        {"Name:\told\nThreads:\t1\n", std::nullopt},  // a kernel without the line
    };
    for (const Case& c : cases) {
        auto s = ProcFs::parseStatus(c.text);
        ASSERT_TRUE(s) << c.text;
        // The count is the number of pids on the NSpid line, so "4242 7 1" gives 3. Without the
        // line it is unknown, not 1.
        EXPECT_EQ(s->pidNamespaces, c.namespaces) << c.text;
    }
}

TEST(ProcFsFiles, ExecutableLosesTheDeletedSuffixAndCommandLineSplitsAtNul) {
    EXPECT_EQ(ProcFs::executable(table, 100), "/opt/tavrin/tavrin-kelvane");
    EXPECT_FALSE(ProcFs::executable(table, 2));
    EXPECT_EQ(ProcFs::commandLine(table, 100), (std::vector<std::string>{"/opt/tavrin/tavrin-kelvane", "--background"}));
    // An empty command line and a missing process differ: pid 2 exists and gives an empty list,
    // while 4242 gives nothing at all.
    EXPECT_EQ(ProcFs::commandLine(table, 2), std::vector<std::string>{});
    EXPECT_FALSE(ProcFs::commandLine(table, 4242));
    // The length is passed because a plain literal would end at the first NUL. Two NULs in a row
    // enclose an empty argument, which must be kept or the later ones would move up.
    EXPECT_EQ(ProcFs::splitCommandLine(std::string_view("a\0\0b", 4)), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(ProcFs::splitCommandLine("no terminator"), std::vector<std::string>{"no terminator"});
}

TEST(ProcFsFiles, CountersOfOneProcess) {
    auto io = ProcFs::io(table, 100);
    ASSERT_TRUE(io);
    EXPECT_EQ(io->readBytes, 4096u);
    EXPECT_EQ(io->writeBytes, 8192u);
    // Counters that cannot be read give nothing, not zeros.
    EXPECT_FALSE(ProcFs::io(table, 1));

    auto own = ProcFs::stat(table, 100);
    ASSERT_TRUE(own);
    // Two of the three tasks are in state R; the process's own state is S.
    EXPECT_EQ(ProcFs::runningThreads(table, 100, *own, 3), 2);
    // A single-threaded process answers from its own state.
    EXPECT_EQ(ProcFs::runningThreads(table, 1, *ProcFs::stat(table, 1), 1), 0);

    // Anonymous resident pages and swap; file and shared memory pages are not the
    // process's alone.
    EXPECT_EQ(ProcFs::privateBytes(table, 100), (1024u + 256u) * 1024);
    EXPECT_FALSE(ProcFs::privateBytes(table, 2));     // a kernel thread holds none
    EXPECT_FALSE(ProcFs::privateBytes(table, 4242));  // no such process
    // Swap that was never reported adds nothing and does not void the sum: 4096 anonymous bytes
    // alone give 4096.
    ProcFs::Status noSwap;
    noSwap.rssAnon = 4096;
    EXPECT_EQ(ProcFs::privateBytes(noSwap), 4096u);

    EXPECT_EQ(ProcFs::bootTime(table), 1700000000u);
}

TEST(ProcFsFiles, PidsAreTheNumericEntriesAboveZero) {
    auto pids = ProcFs::pids(table);
    // The order of the pids is not relied on, so they are sorted before comparing.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 2, 100, 200, 201}));
}

TEST(ProcFsFiles, LiveProcessReadsItself) {
    auto self = ProcFs::stat(ProcFs::defaultRoot, ::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->pid, ::getpid());
    EXPECT_EQ(self->ppid, ::getppid());
    // The process is running at the moment it reads its own stat, so no other state is expected.
    EXPECT_EQ(self->state, 'R');
    auto status = ProcFs::status(ProcFs::defaultRoot, ::getpid());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->realUid, ::getuid());
    EXPECT_TRUE(status->vmRss);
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
    // The IPv4 rows come before the IPv6 ones, each with inode, port, family and whether it is
    // local only. Port 3000 appears once per family: the two are separate sockets and are not
    // merged.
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

TEST(ProcFsSockets, TheOwnerOfAConnectionIsFoundByBothItsEnds) {
    // Both ends get the same address, so the cases differ by their ports alone.
    auto end = [](int port) {
        ProcSockets::Endpoint e;
        e.address = {127, 0, 0, 1};
        e.port = port;
        return e;
    };
    struct Case {
        int local, remote;
        // Ports in hex match the notation of the kernel's tables; 0xD431 is 54321. nullopt means
        // that no row has exactly this local and this remote end.
        std::optional<std::uint32_t> owner;
    } cases[] = {
        {3000, 0xD431, 1000u},          // the established IPv4 row
        {0xD431, 3000, std::nullopt},   // the same pair seen from the other end is another socket
        {3000, 0xD432, std::nullopt},   // another peer port
        {0x1F91, 0xC000, 65534u},       // an IPv4 connection of an IPv6 socket (mapped addresses)
        {3000, 0, std::nullopt},        // a listening row has no peer of 127.0.0.1
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcSockets::ownerOf(ports, end(c.local), end(c.remote)), c.owner) << c.local << " " << c.remote;
}
