/*
 * Checks how raw drive figures become a DiskVerdict: ofSSD and ofHDD judge one drive, wearStep
 * sorts wear into steps, and all puts the verdicts of a machine in order. A verdict has two
 * levels: level is the state now, while steady leaves out what may pass, such as a temperature
 * warning or growth since the last reading. Empty levels mean that the figures could not be
 * judged, which is not the same as ok. The tables pair a drive with its expected levels and
 * reason.
 */
#include "VantorCore/Alerts/DiskVerdict.hpp"

#include <gtest/gtest.h>

namespace diskVerdictTest {

namespace {

// The defaults stand for no media errors and no warning, so a row names just the figures it is
// about.
DriveHealth ssd(int spare, int threshold, int used, std::uint64_t media = 0, int critical = 0) {
    DriveHealth d;
    d.name = "Fast SSD";
    d.serial = "S123";
    d.availableSpare = spare;
    d.spareThreshold = threshold;
    d.percentUsed = used;
    d.mediaErrors = media;
    d.criticalWarning = critical;
    return d;
}

// Empty arguments mean that the drive did not report the figure, which is kept apart from a
// reported zero.
HDDHealth hdd(std::optional<bool> passed, std::optional<std::uint64_t> reallocated, std::optional<std::uint64_t> pending,
              std::optional<std::uint64_t> uncorrectable) {
    HDDHealth h;
    h.id = "WD-1";
    h.name = "Backup";
    h.passed = passed;
    h.reallocated = reallocated;
    h.pending = pending;
    h.uncorrectable = uncorrectable;
    return h;
}

using L = DiskLevel;
using R = DiskReason;

// Empty levels expect no judgement; an empty reason beside an ok level means there is nothing to
// explain.
struct Expect {
    std::optional<L> level, steady;
    std::optional<R> reason;
};

void check(const DiskVerdict& v, const Expect& e, const char* name) {
    EXPECT_EQ(v.level, e.level) << name;
    EXPECT_EQ(v.steady, e.steady) << name;
    EXPECT_EQ(v.reason, e.reason) << name;
}

}  // namespace

TEST(DiskVerdict, NvmeRule) {
    struct Case {
        const char* name;
        DriveHealth drive;
        Expect expect;
    };
    // A spare of 19 with a threshold of 10 is already low, 100 with 50 is not, and a threshold of
    // 0 switches the spare check off. Media errors are accepted up to 4294967295; one more makes
    // the whole reading unusable. With a temperature warning and wear of 85 the level is fail but
    // steady is watch, and the reason then names the lasting cause, wear.
    const Case cases[] = {
        {"healthy", ssd(100, 10, 3), {L::ok, L::ok, std::nullopt}},
        {"spare 100 of 50 is not low", ssd(100, 50, 0), {L::ok, L::ok, std::nullopt}},
        {"spare 19 of 10 is low", ssd(19, 10, 0), {L::watch, L::watch, R::spare}},
        {"threshold 0 never low", ssd(0, 0, 0), {L::ok, L::ok, std::nullopt}},
        {"below the threshold", ssd(9, 10, 0), {L::fail, L::fail, R::spare}},
        {"wear 79", ssd(100, 10, 79), {L::ok, L::ok, std::nullopt}},
        {"wear 80", ssd(100, 10, 80), {L::watch, L::watch, R::wear}},
        {"media errors win over spare", ssd(5, 10, 0, 1), {L::fail, L::fail, R::media}},
        {"most media errors still judged", ssd(100, 10, 0, 4294967295ULL), {L::fail, L::fail, R::media}},
        {"temperature warning passes", ssd(100, 10, 0, 0, 2), {L::fail, L::ok, R::critical}},
        {"temperature and wear", ssd(100, 10, 85, 0, 2), {L::fail, L::watch, R::wear}},
        {"critical bit with a low spare", ssd(15, 10, 0, 0, 4), {L::fail, L::fail, R::critical}},
        {"spare above 100 is not judged", ssd(101, 10, 0), {std::nullopt, std::nullopt, std::nullopt}},
        {"threshold above 100 is not judged", ssd(50, 101, 0), {std::nullopt, std::nullopt, std::nullopt}},
        {"absurd media errors", ssd(100, 10, 0, 4294967296ULL), {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        DiskVerdict v = DiskVerdict::ofSSD(c.drive);
        check(v, c.expect, c.name);
        // Stays true even for figures that are not judged, unlike an external drive's verdict with
        // garbage in it.
        EXPECT_TRUE(v.complete) << c.name;
        EXPECT_TRUE(v.isSSD);
        EXPECT_EQ(v.id, "ssd:S123");
        if (!c.expect.level) {
            // A rejected reading must not leave counters or a spare behind, since these could be
            // compared with later ones.
            EXPECT_TRUE(v.counts.empty()) << c.name;
            EXPECT_EQ(v.spare, std::nullopt) << c.name;
        } else {
            EXPECT_EQ(v.counts.at(DiskVerdict::Counter::media), c.drive.mediaErrors) << c.name;
        }
    }
    DriveHealth noSerial = ssd(100, 10, 0);
    noSerial.serial.reset();
    // Without a serial the name takes its place in the id, so two such drives of the same name
    // would share one.
    EXPECT_EQ(DiskVerdict::ofSSD(noSerial).id, "ssd:Fast SSD");
}

TEST(DiskVerdict, WearSteps) {
    // Steps are 0, 80, 90 and 100, each reached at its own figure: 79 is still 0, 95 is 90. Wear
    // above 100 stays at 100, and unknown wear counts as 0.
    const std::pair<std::optional<std::int64_t>, std::int64_t> steps[] = {
        {std::nullopt, 0}, {79, 0}, {80, 80}, {95, 90}, {100, 100}, {130, 100}};
    for (const auto& [wear, step] : steps) {
        DiskVerdict v;
        v.wear = wear;
        EXPECT_EQ(v.wearStep(), step) << wear.value_or(-1);
    }
}

TEST(DiskVerdict, ExternalDriveRule) {
    struct Case {
        const char* name;
        HDDHealth disk;
        Expect expect;
        bool complete;
        std::size_t counts;
    };
    HDDHealth grown = hdd(true, 5, 0, 0);
    // 5 now against 2 before is growth: the level is fail, but steady is watch, as for a drive
    // with a standing count of 4.
    grown.reallocatedBefore = 2;
    HDDHealth crc = hdd(true, 0, 0, 0);
    crc.crcErrors = 9;
    // Link errors rising from 3 to 9 affect only the current level. Steady stays ok, no reason is
    // given, and the counter is not among the three kept.
    crc.crcErrorsBefore = 3;
    // One implausible counter, 65535, drops the other counters too, hence a count of 0. A failed
    // SMART status is still enough for fail on its own. Without a SMART status the three counters
    // are kept but no level is given; with two counters missing, the one that was read is kept.
    const Case cases[] = {
        {"all zero", hdd(true, 0, 0, 0), {L::ok, L::ok, std::nullopt}, true, 3},
        {"SMART failed", hdd(false, 0, 0, 0), {L::fail, L::fail, R::smart}, true, 3},
        {"pending sectors", hdd(true, 0, 3, 0), {L::fail, L::fail, R::unreadable}, true, 3},
        {"reallocated sectors", hdd(true, 4, 0, 0), {L::watch, L::watch, R::sectors}, true, 3},
        {"reallocated grew", grown, {L::fail, L::watch, R::sectors}, true, 3},
        {"link errors grew", crc, {L::watch, L::ok, std::nullopt}, true, 3},
        {"garbage pending", hdd(true, 0, 65535, 0), {std::nullopt, std::nullopt, std::nullopt}, false, 0},
        {"garbage with SMART failed", hdd(false, 0, 65535, 0), {L::fail, L::fail, R::smart}, false, 0},
        {"no SMART status", hdd(std::nullopt, 0, 0, 0), {std::nullopt, std::nullopt, std::nullopt}, false, 3},
        {"counters missing", hdd(true, std::nullopt, 0, std::nullopt), {std::nullopt, std::nullopt, std::nullopt}, false, 1},
    };
    for (const Case& c : cases) {
        DiskVerdict v = DiskVerdict::ofHDD(c.disk);
        check(v, c.expect, c.name);
        EXPECT_EQ(v.complete, c.complete) << c.name;
        EXPECT_EQ(v.counts.size(), c.counts) << c.name;
        EXPECT_EQ(v.id, "hdd:WD-1");
        EXPECT_FALSE(v.isSSD);
        EXPECT_EQ(v.spare, std::nullopt);
    }
}

TEST(DiskVerdict, AllListsNvmeDrivesFirstInTheirOrder) {
    EXPECT_TRUE(DiskVerdict::all(std::nullopt).empty());
    MonitorExtras extras;
    EXPECT_TRUE(DiskVerdict::all(extras).empty());
    // The hard disk is set before the NVMe drives to show that the order of the result does not
    // depend on the order of filling.
    extras.hdds = std::vector<HDDHealth>{hdd(true, 0, 0, 0)};
    DriveHealth second = ssd(100, 10, 0);
    second.serial = "S2";
    extras.drives = std::vector<DriveHealth>{ssd(100, 10, 0), second};
    std::vector<std::string> ids;
    for (const DiskVerdict& v : DiskVerdict::all(extras)) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ssd:S123", "ssd:S2", "hdd:WD-1"}));
}

}  // namespace diskVerdictTest
