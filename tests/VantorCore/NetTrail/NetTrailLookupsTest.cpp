/*
 * Checks the small system lookups behind NetTrail: a process's public peers, the address in a
 * kernel event, the readability of a kernel setting and the addresses of a host. The first and
 * third read folders laid out like those under /proc, so the tests build such folders with made-up
 * tables, links and settings. To find peers, the descriptor links of a process give socket inodes,
 * and these pick the rows of its connection tables.
 */
#include "VantorCore/NetTrail/NetTrailLookups.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace netTrailLookupsTest {
namespace {

const char* header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Follows the column layout of /proc/net/tcp. The columns that vary here are the two addresses,
// the state and the inode; the inode ties the row to a descriptor link.
std::string row(const std::string& local, const std::string& remote, const std::string& state, int inode) {
    return "   0: " + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000  1000        0 " +
           std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

TEST(NetTrailLookups, PublicPeersAreTheEstablishedPublicConnectionsInDescriptorOrder) {
    TestFolder proc;
    auto folder = proc.path() / "50";
    std::filesystem::create_directories(folder / "fd");
    std::filesystem::create_directories(folder / "net");
    const std::string any4 = "00000000:0000";
    // The kernel prints an IPv4 address as one hex number, which reverses its bytes on a
    // little-endian machine: 0100000A is 10.0.0.1. The port is plain hex, so 01BB is 443.
    const std::string local4 = "0100000A:D000";
    std::ofstream(folder / "net" / "tcp") << header
                                          << row(local4, "08080808:01BB", "01", 101)   // 8.8.8.8:443
                                          << row(local4, "0100000A:01BB", "01", 102)   // 10.0.0.1: private
                                          << row("00000000:0050", any4, "0A", 103)     // listening
                                          << row(local4, "04040808:0050", "08", 104)   // closing (CLOSE_WAIT)
                                          << row(local4, "0100007F:1F90", "01", 105);  // loopback
    const std::string local6 = "00000000000000000000000000000000:D000";
    std::ofstream(folder / "net" / "tcp6") << header
                                           << row(local6, "0000000000000000FFFF000001010101:01BB", "01", 201)
                                           << row(local6, "60480120000000000000000088880000:0035", "01", 202);
    // Descriptor order: 3, 4, 9, 10, 11, 12 (not the order of the tables).
    int fds[] = {12, 3, 10, 4, 9, 11, 20};
    // Paired with the descriptors above by position: 3 leads to 202, 4 to 201 and 12 to 101, which
    // is the order of the expected peers. Sorted as text, 12 would come before 3. The other four
    // sockets are private, closing, loopback or listening and drop out.
    std::uint64_t inodes[] = {101, 202, 102, 201, 104, 105, 103};
    for (int i = 0; i < 7; ++i)
        std::filesystem::create_symlink("socket:[" + std::to_string(inodes[i]) + "]", folder / "fd" / std::to_string(fds[i]));
    // A descriptor that is no socket must be passed over.
    std::filesystem::create_symlink("/dev/null", folder / "fd" / "5");

    EXPECT_EQ(NetTrailLookups::publicPeers(50, proc.path()),
              (std::vector<std::string>{"2001:4860::8888:53", "1.1.1.1:443", "8.8.8.8:443"}));
    // Pid 51 has no folder here, which gives an empty list and not an error.
    EXPECT_TRUE(NetTrailLookups::publicPeers(51, proc.path()).empty());
    EXPECT_TRUE(NetTrailLookups::publicPeers(::getpid() + 100000, "/proc").empty());
}

TEST(NetTrailLookups, AnEventAddressByItsFamily) {
    NtsEvent e;
    e.address = {8, 8, 4, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    e.family = 4;
    ASSERT_TRUE(NetTrailLookups::eventAddress(e));
    EXPECT_EQ(NetTrailLookups::eventAddress(e)->description(), "8.8.4.4");  // the 12 bytes behind are ignored
    // Family 6 takes all 16 bytes, where family 4 took the first four.
    e.family = 6;
    e.address = {0x20, 0x01, 0x48, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x88};
    EXPECT_EQ(NetTrailLookups::eventAddress(e)->description(), "2001:4860::8888");
    // The family is the IP version and not a socket constant: AF_INET, which is 2, gives no
    // address.
    for (int family : {0, 2, 30}) {
        e.family = family;
        EXPECT_FALSE(NetTrailLookups::eventAddress(e)) << family;
    }
}

TEST(NetTrailLookups, KernelSettingsReadableOrTheirErrno) {
    TestFolder sys;
    std::filesystem::create_directories(sys / "vm");
    // Dots in a setting's name become folders, so vm.swappiness is the file vm/swappiness under
    // the given root.
    std::ofstream(sys / "vm" / "swappiness") << "60\n";
    // 64 bytes are the longest value accepted; one more, as in the next file, gives ENOMEM.
    std::ofstream(sys / "vm" / "exactly") << std::string(64, 'x');
    std::ofstream(sys / "vm" / "long") << std::string(65, 'x');
    struct Case {
        const char* name;
        int errnoValue;
    };
    // 0 means readable. A name that stops at a folder gives EISDIR, while an empty part between
    // dots or an empty name counts as not found.
    const Case cases[] = {{"vm.swappiness", 0},
                          {"vm.exactly", 0},
                          {"vm.long", ENOMEM},
                          {"kern.memorystatus_vm_pressure_level", ENOENT},
                          {"vm", EISDIR},
                          {"vm..swappiness", ENOENT},
                          {"", ENOENT}};
    for (const Case& c : cases) EXPECT_EQ(NetTrailLookups::sysctlErrno(c.name, sys.path()), c.errnoValue) << c.name;
    EXPECT_EQ(NetTrailLookups::sysctlErrno("kernel.ostype"), 0);
}

TEST(NetTrailLookups, AddressesOfAHostOnceEachInTextOrder) {
    EXPECT_EQ(NetTrailLookups::addresses("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    auto local = NetTrailLookups::addresses("localhost");
    ASSERT_FALSE(local.empty());
    EXPECT_TRUE(std::is_sorted(local.begin(), local.end()));
    // Comparing neighbours is enough to find duplicates, because the list is sorted.
    EXPECT_EQ(std::adjacent_find(local.begin(), local.end()), local.end());
    EXPECT_NE(std::find(local.begin(), local.end(), "127.0.0.1"), local.end());
    EXPECT_TRUE(NetTrailLookups::addresses("").empty());
}

}  // namespace
}  // namespace netTrailLookupsTest
