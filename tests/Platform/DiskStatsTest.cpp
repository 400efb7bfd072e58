/*
 * Checks that disk totals add up whole disks only, against fixture trees and the running machine.
 */
#include "Platform/DiskStats.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DiskStatsTest, WholeDisksOnly) {
    auto totals = DiskStats::read(TAVRIN_FIXTURES "/proc-net/laptop", TAVRIN_FIXTURES "/sys/laptop");
    // nvme0n1 and sda; their partitions, loop0, dm-0 and zram0 do not count.
    EXPECT_EQ(totals.readBytes, (200000u + 1000u) * 512u);
    // Sector counts become bytes at 512 each: 102000 written sectors make 52224000 bytes.
    EXPECT_EQ(totals.writeBytes, (100000u + 2000u) * 512u);
    // Missing roots give default totals, not an error.
    EXPECT_EQ(DiskStats::read("/nonexistent", "/nonexistent"), DiskStats::Totals{});
}

TEST(DiskStatsTest, PseudoDisks) {
    for (const char* name : {"loop3", "ram0", "zram0", "dm-2", "md127"}) EXPECT_TRUE(DiskStats::isPseudoDisk(name));
    for (const char* name : {"sda", "nvme0n1", "vda", "mmcblk0"}) EXPECT_FALSE(DiskStats::isPseudoDisk(name));
}

TEST(DiskStatsTest, RealMachineReadsWithoutFailing) {
    auto first = DiskStats::read();
    auto second = DiskStats::read();
    // Equality is allowed because no disk need be read between the two calls.
    EXPECT_GE(second.readBytes, first.readBytes);
}

}  // namespace
