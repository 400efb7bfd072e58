/*
 * Builds a small sys tree in a temporary folder and checks which disks are listed from it, in what
 * order and with which values. The rules for disk names and for packing a bus and port path into
 * one number are also tested alone, from tables.
 */
#include "Platform/UsbDisks.hpp"

#include "TestFolder.hpp"
#include "UsbDiskFixture.hpp"

#include <gtest/gtest.h>

namespace usbDisksTest {
namespace {

TEST(UsbDisks, OnlyWholeDisksThroughUsbInKernelOrder) {
    TestFolder folder;
    UsbDiskFixture fixture{folder / "sys"};
    fixture.addSata("sda");
    UsbDiskFixture::Usb second;
    second.vendor = "Seagate ";
    second.model = "Expansion HDD   ";
    second.serial = "  NAA1B2C3  ";
    second.bus = 3;
    second.devpath = "1.4.2";
    second.sectorsRead = 7;
    second.sectorsWritten = 3;
    fixture.addUsb("sdaa", second);
    fixture.addUsb("sdb");
    fixture.addPartition("sdb", 1);
    UsbDiskFixture::Usb reader;
    reader.devpath = "3";
    fixture.addUsb("sdc", reader);
    // A size of 0 leaves the reader out of the list, so two disks remain of the three on USB.
    UsbDiskFixture::put(fixture.sys / "block/sdc/size", "0\n");  // a card reader without a card
    UsbDiskFixture::put(fixture.sys / "block/sdb/size", "7814037168\n");

    std::optional<std::vector<UsbDisks::Disk>> disks = UsbDisks::list(fixture.sys);
    ASSERT_TRUE(disks);
    ASSERT_EQ(disks->size(), 2u);
    const UsbDisks::Disk& wd = (*disks)[0];
    // sdb comes before sdaa although it was added later and sorts after it as text.
    EXPECT_EQ(wd.device, "sdb");
    EXPECT_EQ(wd.vendor, "WD");
    EXPECT_EQ(wd.model, "Elements 25A2");
    EXPECT_EQ(wd.serial, "575834314134");
    EXPECT_EQ(wd.activity, (1000u + 200u) * 512u);
    EXPECT_EQ(wd.location, 0x02100000u);
    const UsbDisks::Disk& seagate = (*disks)[1];
    EXPECT_EQ(seagate.device, "sdaa");
    EXPECT_EQ(seagate.serial, "  NAA1B2C3  ");  // trimmed where it becomes an identity
    // Read and written sectors are added and counted as 512 bytes each: 7 + 3 sectors make 5120
    // bytes.
    EXPECT_EQ(seagate.activity, 10u * 512u);
    // The bus fills the top byte and each port one hex digit after it, from the left: bus 3 with
    // 1.4.2 gives 03, then 142, then zeros.
    EXPECT_EQ(seagate.location, 0x03142000u);

    EXPECT_TRUE(UsbDisks::isUsbWholeDisk(fixture.sys, "sdb"));
    // A disk that is not on USB, a partition, a missing disk, an empty name and names that hold a
    // path are all refused.
    for (const char* refused : {"sda", "sdb1", "../sdb", "sdd", "", "sdbb/../sdb"})
        EXPECT_FALSE(UsbDisks::isUsbWholeDisk(fixture.sys, refused)) << refused;
}

TEST(UsbDisks, NoBlockFolderIsNoListAndNoStatIsNoActivity) {
    TestFolder folder;
    // Nothing has been put below sys yet, and that gives no list rather than an empty one.
    EXPECT_FALSE(UsbDisks::list(folder / "sys"));
    UsbDiskFixture fixture{folder / "sys"};
    fixture.addUsb("sdb");
    std::filesystem::remove(fixture.sys / "block/sdb/stat");
    std::optional<std::vector<UsbDisks::Disk>> disks = UsbDisks::list(fixture.sys);
    ASSERT_TRUE(disks && disks->size() == 1);
    EXPECT_FALSE(disks->front().activity);
}

TEST(UsbDisks, NamesAndLocations) {
    struct Name {
        const char* name;
        bool disk;
    };
    // Accepted names are sd and one to three lower-case letters, so sdzzz passes and sdaaaa does
    // not.
    for (const Name& c : std::initializer_list<Name>{{"sda", true}, {"sdzzz", true}, {"sdaaaa", false}, {"sd", false},
                                                     {"sdA", false}, {"sda1", false}, {"hda", false}, {"xsda", false}})
        EXPECT_EQ(UsbDisks::isDiskName(c.name), c.disk) << c.name;

    struct Place {
        unsigned bus;
        const char* devpath;
        std::optional<std::uint32_t> location;
    };
    // Six port digits fit below the bus byte, so the seventh port is dropped. Port 17 gives the
    // digit 1, bus 256 exceeds a byte, and an empty or non-numeric step gives no location.
    for (const Place& c : std::initializer_list<Place>{{1, "2", 0x01200000u},
                                                       {20, "1.2.3.4.5.6.7", 0x14123456u},
                                                       {2, "17", 0x02100000u},
                                                       {256, "1", std::nullopt},
                                                       {1, "", std::nullopt},
                                                       {1, "1..2", std::nullopt},
                                                       {1, "1.x", std::nullopt}})
        EXPECT_EQ(UsbDisks::location(c.bus, c.devpath), c.location) << c.bus << " " << c.devpath;
}

}  // namespace
}  // namespace usbDisksTest
