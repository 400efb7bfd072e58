/*
 * Checks the decoding of the NVMe health page, the judgement drawn from it, and the search for
 * controllers under a sysfs root. Pages are built byte by byte and handed to DriveHealth::fromLog,
 * or returned by a function that DriveHealth::read calls for each controller's device path. The
 * page gives the figures, while serial and location come from the sysfs fixture.
 */
#include "VantorCore/Readings/DriveHealth.hpp"

#include <gtest/gtest.h>

#include <map>

namespace driveHealthTest {

namespace {

const std::filesystem::path sysRoot = std::filesystem::path(TAVRIN_FIXTURES) / "extras/sys";

void put64(std::vector<std::uint8_t>& page, std::size_t at, std::uint64_t value) {
    // Low byte first, as NVMe stores its counters. The page must reach at least 8 bytes past the
    // offset, as nothing is checked here.
    for (std::size_t i = 0; i < 8; ++i) page[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A full page with every figure set to something distinct.
std::vector<std::uint8_t> samplePage() {
    std::vector<std::uint8_t> page(512, 0);
    page[0] = 0x04;                 // critical warning: reliability degraded
    // The temperature is low byte first too: 0x013A is 314 K, and less 273 that is 41 °C.
    page[1] = 0x3A; page[2] = 0x01;  // 314 K
    page[3] = 100; page[4] = 10; page[5] = 3;
    put64(page, 32, 1);             // data units read
    page[40] = 0xFF;                // upper half of the 128-bit counter: ignored
    // A data unit is 512000 bytes, so this stands for 1.024e12 bytes written.
    put64(page, 48, 2'000'000);
    put64(page, 112, 1234);
    put64(page, 128, 5678);
    put64(page, 144, 42);
    // Kept at 0, and the spare of 100 is above its threshold of 10, so only the critical warning
    // can make this drive count as failing.
    put64(page, 160, 0);
    return page;
}

}  // namespace

TEST(DriveHealth, DecodesEveryFigureOfTheHealthPage) {
    auto d = DriveHealth::fromLog("Acme", samplePage());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "Acme");
    EXPECT_EQ(d->celsius, 41);
    EXPECT_EQ(d->criticalWarning, 4);
    EXPECT_EQ(d->availableSpare, 100);
    EXPECT_EQ(d->spareThreshold, 10);
    EXPECT_EQ(d->percentUsed, 3);
    EXPECT_EQ(d->bytesRead, 512000.0);
    EXPECT_EQ(d->bytesWritten, 2'000'000.0 * 512000.0);
    EXPECT_EQ(d->powerCycles, 1234u);
    EXPECT_EQ(d->powerOnHours, 5678u);
    EXPECT_EQ(d->unsafeShutdowns, 42u);
    EXPECT_EQ(d->mediaErrors, 0u);
    EXPECT_FALSE(d->serial);
    EXPECT_FALSE(d->isInternal);
    EXPECT_TRUE(d->failing());
}

TEST(DriveHealth, ShortAndZeroPages) {
    // 192 bytes is the shortest page accepted; one byte less gives no drive at all.
    EXPECT_FALSE(DriveHealth::fromLog("x", std::vector<std::uint8_t>(191, 0)));
    auto d = DriveHealth::fromLog("x", std::vector<std::uint8_t>(192, 0));
    ASSERT_TRUE(d);
    // 0 K means that no temperature is reported and must not turn into -273.
    EXPECT_FALSE(d->celsius);
    EXPECT_EQ(d->percentUsed, 0);
    EXPECT_EQ(d->powerOnHours, 0u);
    EXPECT_EQ(d->bytesWritten, 0.0);
    // Spare and threshold are both 0 here; failing takes a spare below the threshold, and equal is
    // not below.
    EXPECT_FALSE(d->failing());
}

TEST(DriveHealth, TemperatureBelowFreezing) {
    auto page = std::vector<std::uint8_t>(192, 0);
    page[1] = 0x05; page[2] = 0x01;  // 261 K
    EXPECT_EQ(DriveHealth::fromLog("x", page)->celsius, -12);
}

TEST(DriveHealth, FailingJudgement) {
    // Starts from a page that is not failing, so each change below is the only possible reason for
    // the verdict.
    auto d = *DriveHealth::fromLog("x", std::vector<std::uint8_t>(192, 0));
    d.availableSpare = 9; d.spareThreshold = 10;
    EXPECT_TRUE(d.failing());
    d.availableSpare = 10;
    EXPECT_FALSE(d.failing());
    d.mediaErrors = 1;
    EXPECT_TRUE(d.failing());
}

TEST(DriveHealth, ReadsEveryControllerThatAnswers) {
    std::vector<std::filesystem::path> asked;
    auto pages = [&](const std::filesystem::path& device) -> std::optional<std::vector<std::uint8_t>> {
        // Noted before the refusal, so the list of asked devices also holds the one that gives no
        // page.
        asked.push_back(device);
        if (device.filename() == "nvme10") return std::nullopt;  // a controller that cannot be read
        return samplePage();
    };
    auto drives = DriveHealth::read(sysRoot, "/devroot", pages);
    // Sorted as text, nvme10 would come before nvme2.
    std::vector<std::filesystem::path> expected{"/devroot/nvme0", "/devroot/nvme1", "/devroot/nvme2", "/devroot/nvme10"};
    EXPECT_EQ(asked, expected);  // numeric order; nvme-subsystem is not a controller
    ASSERT_EQ(drives.size(), 3u);

    EXPECT_EQ(drives[0].name, "Acme NVMe 1TB");  // blanks trimmed at both ends
    EXPECT_EQ(drives[0].serial, "S1234");
    EXPECT_EQ(drives[0].isInternal, true);
    EXPECT_EQ(drives[0].unsafeShutdowns, 42u);

    EXPECT_EQ(drives[1].name, "SSD");            // no model
    EXPECT_FALSE(drives[1].serial);              // serial of blanks only
    EXPECT_EQ(drives[1].isInternal, false);      // fabrics transport

    EXPECT_EQ(drives[2].name, "Dock Drive");
    EXPECT_EQ(drives[2].isInternal, false);      // removable PCIe slot
}

TEST(DriveHealth, ControllerWithoutTransportLeavesLocationUnknown) {
    // Every controller answers this time, so nvme10 joins the list as its fourth and last drive.
    auto pages = [](const std::filesystem::path&) -> std::optional<std::vector<std::uint8_t>> { return samplePage(); };
    auto drives = DriveHealth::read(sysRoot, "/devroot", pages);
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[3].name, "Tiny");
    // Tests for an empty optional: a known false, as for the dock drive, would fail here.
    EXPECT_FALSE(drives[3].isInternal);
}

TEST(DriveHealth, UnreadableDevicesAndMissingFoldersGiveNoDrives) {
    // The fixture's device folder holds no controller devices: nothing can be read.
    EXPECT_TRUE(DriveHealth::read(sysRoot, std::filesystem::path(TAVRIN_FIXTURES) / "extras").empty());
    EXPECT_TRUE(DriveHealth::read("/nonexistent-sys", "/dev").empty());
}

TEST(DriveHealth, JsonLeavesOutAbsentOptionalsAndRequiresTheRest) {
    auto d = *DriveHealth::fromLog("x", std::vector<std::uint8_t>(192, 0));
    auto json = Json::toJson(d, Json::Form::store);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json,
              R"({"availableSpare":0,"bytesRead":0.0,"bytesWritten":0.0,"criticalWarning":0,"mediaErrors":0,)"
              R"("name":"x","percentUsed":0,"powerCycles":0,"powerOnHours":0,"spareThreshold":0,"unsafeShutdowns":0})");

    // With the serial and location filled in, every optional is set, so the round trip covers all
    // fields.
    auto full = *DriveHealth::fromLog("Acme", samplePage());
    full.serial = "S1";
    full.isInternal = false;
    auto back = Json::fromJson<DriveHealth>(*Json::toJson(full, Json::Form::store), Json::Form::store);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, full);

    std::string missing = *json;
    // The comma goes with the member, which leaves valid JSON; the refusal then comes from the
    // missing counter and not from a syntax error.
    missing.replace(missing.find(R"("mediaErrors":0,)"), std::string(R"("mediaErrors":0,)").size(), "");
    EXPECT_FALSE(Json::fromJson<DriveHealth>(missing, Json::Form::store));
}

}  // namespace driveHealthTest
