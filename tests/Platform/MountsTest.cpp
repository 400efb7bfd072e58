#include "Platform/Mounts.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace mountsTest {
namespace {

const std::filesystem::path laptop = std::filesystem::path(TAVRIN_FIXTURES) / "host/laptop";

std::vector<std::string> mountPoints(const std::vector<Mounts::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.mountPoint);
    return out;
}

TEST(Mounts, ParsesLinesWithOptionalFieldsAndEscapes) {
    auto entries = Mounts::parse(
        "34 22 8:17 /a\\040b /run/media/me/USB\\040Stick rw,nosuid shared:14 master:2 - exfat /dev/sdb1 rw\n"
        "35 22 8:18 / /plain rw - ext4 /dev/sdb2 rw,errors=remount-ro\n"
        "not a mount line\n"
        "36 22 8:19 / /short rw ext4 /dev/sdb3 rw\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].device, "8:17");
    EXPECT_EQ(entries[0].root, "/a b");
    EXPECT_EQ(entries[0].mountPoint, "/run/media/me/USB Stick");
    EXPECT_EQ(entries[0].options, "rw,nosuid");
    EXPECT_EQ(entries[0].type, "exfat");
    EXPECT_EQ(entries[0].source, "/dev/sdb1");
    EXPECT_EQ(entries[1].superOptions, "rw,errors=remount-ro");
    EXPECT_FALSE(Mounts::isReadOnly(entries[1]));  // "errors=remount-ro" is not "ro"
}

TEST(Mounts, OnlyWritableLocalDisksAreVolumes) {
    auto volumes = Mounts::readVolumes(laptop / "proc");
    ASSERT_TRUE(volumes);
    // Left out: proc, sysfs, devtmpfs, tmpfs, cgroup2, the boot partition, a snap image,
    // NFS, a FUSE portal, a container layer, a read-only CD, a bind mount of /home again,
    // an ext4 disk hidden by a later tmpfs on the same point, a disk mounted read-only by
    // its file system's options, an SMB share, sshfs.
    EXPECT_EQ(mountPoints(*volumes),
              (std::vector<std::string>{"/", "/home", "/run/media/me/USB Stick", "/mnt/empty", "/data"}));

    TestFolder folder;
    EXPECT_FALSE(Mounts::readVolumes(folder.path()));
}

TEST(Mounts, TheRootOfAContainerIsAVolumeButOtherLayersAreNot) {
    auto volumes = Mounts::volumes(Mounts::parse(
        "500 400 0:90 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
        "501 500 0:91 / /var/lib/x rw,relatime - overlay overlay rw\n"
        "502 500 254:0 /srv/etc/hosts /etc/hosts rw,relatime - ext4 /dev/vda rw\n"
        "503 500 254:0 /work /work rw,relatime - ext4 /dev/vda rw\n"
        "504 500 254:0 /work /work2 rw,relatime - ext4 /dev/vda rw\n"));
    EXPECT_EQ(mountPoints(volumes), (std::vector<std::string>{"/", "/etc/hosts", "/work"}));
}

// `ip netns add` mounts a folder of the root disk on /run/netns and each namespace's nsfs in
// it; a chroot's folders are bind mounts of the same disk. Neither is another volume.
TEST(Mounts, FoldersOfADiskMountedWholeAndNamespaceFilesAreNoVolumes) {
    auto volumes = Mounts::volumes(Mounts::parse(
        "30 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "51 30 254:0 /run/netns /run/netns rw,relatime shared:2 - ext4 /dev/vda rw\n"
        "52 51 0:4 net:[4026532281] /run/netns/vpn rw shared:3 - nsfs nsfs rw\n"
        "60 30 254:0 /srv/root /srv/root rw,relatime - ext4 /dev/vda rw\n"
        "61 60 0:22 / /srv/root/proc rw - proc proc rw\n"
        "62 30 0:25 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "70 30 8:17 / /data rw,relatime - ext4 /dev/sdb1 rw\n"));
    EXPECT_EQ(mountPoints(volumes), (std::vector<std::string>{"/", "/data"}));
}

TEST(Mounts, SpaceOfFoldersOnly) {
    TestFolder folder;
    auto space = Mounts::space(folder.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0);
    EXPECT_GE(space->freeBytes, 0);
    EXPECT_LE(space->freeBytes, space->totalBytes);

    std::ofstream(folder / "file") << "x";
    EXPECT_FALSE(Mounts::space(folder / "file"));  // a single file bound into a container
    EXPECT_FALSE(Mounts::space(folder / "missing"));
}

TEST(Mounts, LabelsThroughTheDeviceNumberOrTheSource) {
    Mounts::Entry root;
    root.device = "259:2";
    root.source = "/dev/nvme0n1p2";
    EXPECT_EQ(Mounts::label(root, laptop / "sys", laptop / "dev"), "Fedora Root");

    root.source = "/dev/root";  // the number alone finds it
    EXPECT_EQ(Mounts::label(root, laptop / "sys", laptop / "dev"), "Fedora Root");

    Mounts::Entry mapped;  // no entry under /sys/dev/block: found through the mapper link
    mapped.device = "253:0";
    mapped.source = "/dev/mapper/vg-data";
    EXPECT_EQ(Mounts::label(mapped, laptop / "sys", laptop / "dev"), "data");

    Mounts::Entry unlabelled;
    unlabelled.device = "8:17";
    unlabelled.source = "/dev/sdb1";
    EXPECT_FALSE(Mounts::label(unlabelled, laptop / "sys", laptop / "dev"));

    Mounts::Entry pool;  // not a device at all
    pool.device = "0:55";
    pool.source = "tank/home";
    EXPECT_FALSE(Mounts::label(pool, laptop / "sys", laptop / "dev"));
}

}  // namespace

}  // namespace mountsTest
