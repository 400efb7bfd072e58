/*
 * Checks how mounted volumes are listed and rated as internal or external, which volume a path
 * belongs to, and which folders stay locked under a given access. The mount table comes from a
 * stored fixture, while the /sys tree is built in a temporary folder for each test that needs it,
 * so the real machine's disks play no part. The privacy folder tests set or clear XDG_CONFIG_HOME
 * first, because the list of folders depends on it.
 */
#include "VantorCore/Disk/DiskVolumes.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace diskVolumesTest {

namespace {

namespace fs = std::filesystem;

const std::string H = "/home/owner";

// Fills only the path, name and startup flag; the sizes and the rest keep their defaults, as
// finding the volume of a path does not need them.
DiskUsage::Volume mounted(std::string path, bool startup = false) {
    DiskUsage::Volume v;
    v.path = std::move(path);
    v.name = v.path;
    v.isStartup = startup;
    return v;
}

// A /sys with the block devices the laptop's mount table names: an NVMe disk, a USB stick,
// a removable card reader and a loop device.
void makeSys(const fs::path& sys) {
    // Lays out one device the way the kernel does: its folder under devices, and a link named
    // after its number in dev/block. The device path must be relative, since joining an absolute
    // one would drop the "../.." before it.
    auto device = [&](const std::string& number, const std::string& devicePath, bool partition) {
        fs::create_directories(sys / devicePath);
        // The "partition" file marks a part of a disk. The removable flag belongs to the whole
        // disk, so for sdd1 it is found at block/sdd.
        if (partition) std::ofstream(sys / devicePath / "partition") << "1\n";
        fs::create_directories(sys / "dev/block");
        // The link is resolved from dev/block, two levels below the root: 7:0 leads to
        // ../../devices/virtual/block/loop0, which is inside this tree.
        fs::create_symlink("../.." / fs::path(devicePath), sys / "dev/block" / number);
    };
    device("259:2", "devices/pci0000:00/0000:00:06.0/nvme/nvme0/nvme0n1/nvme0n1p2", true);
    device("8:17", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", true);
    // Nothing in this path speaks of USB; only the removable flag written below makes the card
    // reader external.
    device("8:65", "devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdd/sdd1", true);
    device("7:0", "devices/virtual/block/loop0", false);
    fs::create_directories(sys / "block/sdd");
    std::ofstream(sys / "block/sdd/removable") << "1\n";
    fs::create_directories(sys / "block/nvme0n1");
    std::ofstream(sys / "block/nvme0n1/removable") << "0\n";
}

}  // namespace

TEST(DiskVolumes, ListedStartupFirstThenByNameWithTheirType) {
    TestFolder sys;
    makeSys(sys.path());
    HostRoots roots;
    roots.proc = TAVRIN_FIXTURES "/host/laptop/proc";
    roots.dev = TAVRIN_FIXTURES "/host/laptop/dev";
    roots.sys = sys.path();
    // Gives the same figures for any mount point, so the fixture's mounts need not exist on this
    // machine. The 40 comes back as freeBytes below.
    auto space = [](const fs::path&) { return std::optional<Mounts::Space>(Mounts::Space{100, 40}); };
    const std::vector<DiskUsage::Volume> list = DiskVolumes::read(roots, space);
    std::vector<std::string> seen;
    for (const DiskUsage::Volume& v : list) {
        seen.push_back(v.path + " " + v.format + (v.isInternal ? " internal" : " external") +
                       (v.isStartup ? " startup" : ""));
        EXPECT_EQ(v.purgeableBytes, 0);
        EXPECT_EQ(v.freeBytes, 40);
    }
    // After the startup volume the order is not that of the paths: /run/media comes before /data.
    // The blank in "USB Stick" must come out as a plain one, although mount tables write it as
    // \040.
    EXPECT_EQ(seen, (std::vector<std::string>{"/ btrfs internal startup", "/run/media/me/USB Stick exfat external",
                                              "/data xfs internal", "/mnt/empty ext4 external",
                                              "/home btrfs internal"}));
}

TEST(DiskVolumes, InternalByTheDiskItSitsOn) {
    TestFolder sys;
    makeSys(sys.path());
    EXPECT_TRUE(DiskVolumes::isInternal("259:2", "/", sys.path()));
    EXPECT_FALSE(DiskVolumes::isInternal("8:17", "/mnt/stick", sys.path()));   // through usb
    EXPECT_FALSE(DiskVolumes::isInternal("8:65", "/mnt/card", sys.path()));    // removable
    EXPECT_FALSE(DiskVolumes::isInternal("7:0", "/mnt/image", sys.path()));    // a loop device
    // Not in /sys: only its mount point tells.
    EXPECT_TRUE(DiskVolumes::isInternal("0:45", "/srv", sys.path()));
    EXPECT_FALSE(DiskVolumes::isInternal("0:45", "/media/me/disk", sys.path()));
    EXPECT_FALSE(DiskVolumes::isInternal("0:45", "/run/media/me/disk", sys.path()));
}

TEST(DiskVolumes, VolumeOfAPath) {
    const std::vector<DiskUsage::Volume> list{mounted("/", true), mounted("/Volumes/Data"),
                                              mounted("/Volumes/Data/Sub")};
    // Reads the result without a check, which holds because "/" is in the list and contains every
    // absolute path.
    auto of = [&](const std::string& path) { return DiskUsage::volume(path, list)->path; };
    EXPECT_EQ(of("/Volumes/Data/Sub/file"), "/Volumes/Data/Sub");
    // DataX begins with the letters of Data but is not inside it, so the path falls back to the
    // root volume.
    EXPECT_EQ(of("/Volumes/DataX/file"), "/");
    EXPECT_EQ(of("/Volumes/Data"), "/Volumes/Data");
    EXPECT_FALSE(DiskUsage::volume("/x", {mounted("/Volumes/Data")}));
}

TEST(DiskVolumes, AccessKeyAndLocks) {
    // A user-dirs.dirs found through this variable could add folders to the list, as the next test
    // shows, and the count of 8 would no longer hold.
    for (const char* name : {"XDG_CONFIG_HOME"}) ::unsetenv(name);
    using DiskUsage::Access;
    EXPECT_EQ(Access{}.key(), "-");
    EXPECT_EQ((Access{true, false, {}}).key(), "fda");
    // The opened folders are sorted in the key, so the same access gives the same key whatever
    // order they were given in.
    EXPECT_EQ((Access{false, true, {"/b", "/a"}}).key(), "-+user/a,/b");

    struct Case {
        Access access;
        std::vector<std::string> locked;
    };
    const std::string cloud = H + "/Library/CloudStorage";
    const std::vector<std::string> all = DiskUsage::privacyFolders(H);
    ASSERT_EQ(all.size(), 8u);
    // Relies on the order of privacyFolders: the first three are those the user-folder setting
    // opens, which leaves five.
    std::vector<std::string> notUser(all.begin() + 3, all.end());
    // Full access alone does not open the cloud folder; it has to be named among the opened
    // folders, as in the last case.
    for (const Case& c : std::vector<Case>{{{true, false, {}}, {cloud}},
                                           {{true, true, {}}, {cloud}},
                                           {{false, true, {}}, notUser},
                                           {{false, false, {}}, all},
                                           {{true, false, {cloud}}, {}}}) {
        std::vector<std::string> locked;
        for (const std::string& folder : all) {
            if (DiskUsage::isLocked(folder, H, c.access)) locked.push_back(folder);
        }
        EXPECT_EQ(locked, c.locked) << c.access.key();
    }
    // Only the protected folder itself is locked, not the paths below it, even with no access at
    // all.
    EXPECT_FALSE(DiskUsage::isLocked(H + "/Documents/Projects", H, Access{}));
}

TEST(DiskVolumes, DesktopUserFoldersArePrivacyFoldersToo) {
    TestFolder config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // privacyFolders reads it.
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                                                "XDG_DOWNLOAD_DIR=\"/data/downloads\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    const std::vector<std::string> folders = DiskUsage::privacyFolders("/home/ru");
    // The eight fixed folders plus two. The third entry is just the home itself and adds nothing,
    // or the whole home would be locked.
    ASSERT_EQ(folders.size(), 10u);
    EXPECT_EQ(folders[8], "/home/ru/Рабочий стол");
    EXPECT_EQ(folders[9], "/data/downloads");
    // The user-folder setting opens them as it opens Desktop, Documents and Downloads.
    EXPECT_FALSE(DiskUsage::isLocked("/data/downloads", "/home/ru", DiskUsage::Access{false, true, {}}));
    EXPECT_TRUE(DiskUsage::isLocked("/data/downloads", "/home/ru", DiskUsage::Access{}));
}

}  // namespace diskVolumesTest
