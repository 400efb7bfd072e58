// The load page's figures: the resource rows, the volumes folded out under the disk row,
// the low-space links, the queue link, the free slots, the health button and the moved
// folders notice.

#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Move/MoveWording.hpp"
#include "Tavrin_Kelvane/Popover/MovedFolders.hpp"
#include "VantorCore/Advisor/JobSlots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loadPageFiguresTest {
namespace {

// Checks the load page's figures as plain functions: each test builds a metrics, sensor, ticket or
// assessment value by hand, passes it in and compares the returned texts and numbers with
// literals. The small builders fill just the fields a test needs and leave the rest at their
// defaults. Sizes are counted in units of 2^30 bytes. Most expected texts are Russian literals, so
// those checks hold only while the functions answer in Russian.
constexpr std::int64_t gb = std::int64_t{1} << 30;

// Total comes before free; both are plain 64-bit counts, so swapped arguments would compile
// unnoticed.
SystemMetrics::Volume volume(std::string path, std::string name, std::int64_t total, std::int64_t free) {
    return {std::move(path), std::move(name), total, free};
}

// Keeps the order of the list, which matters: without a "/" entry the first volume counts as the
// boot volume.
SystemMetrics withVolumes(std::vector<SystemMetrics::Volume> volumes) {
    SystemMetrics m;
    m.volumes = std::move(volumes);
    return m;
}

TEST(LoadPageFigures, TheLowSpaceLinksShowBelowTheOwnersThresholdElseBelow15GB) {
    struct Case {
        std::optional<std::int64_t> lowDiskGB;
        double freeGB;
        bool shown;
    };
    // The pairs sit on both sides of each limit, and exactly at the limit the links stay hidden.
    // Zero and negative thresholds count as unset: -3 still warns at 14.9 GB and not at 20. A
    // threshold of 1 replaces the 15, so 1 GB free is enough. The largest threshold cannot be
    // turned into bytes in 64 bits without overflow, yet must still warn.
    const Case cases[] = {
        {std::nullopt, 14.9, true}, {std::nullopt, 15, false}, {0, 14.9, true},   {0, 15, false},
        {-3, 14.9, true},           {-3, 20, false},           {30, 29.9, true},  {30, 30, false},
        {1, 0.5, true},             {1, 1, false},             {std::numeric_limits<std::int64_t>::max(), 1e6, true},
    };
    for (const Case& c : cases) {
        // The cast drops the fraction of a byte: 14.9 GB becomes 15998753177, below the
        // 16106127360 of 15 GB. Whole numbers convert exactly, so the cases at the limit test true
        // equality.
        const SystemMetrics m = withVolumes({volume("/", "Root", 500 * gb, static_cast<std::int64_t>(c.freeGB * gb))});
        EXPECT_EQ(LoadPageFigures::showsLowSpaceLinks(m, c.lowDiskGB), c.shown)
            << c.lowDiskGB.value_or(-999) << " GB threshold, " << c.freeGB << " GB free";
    }
    // Without a boot volume there is nothing to warn of.
    EXPECT_FALSE(LoadPageFigures::showsLowSpaceLinks(withVolumes({}), 30));
}

TEST(LoadPageFigures, TheBootVolumeIsNeverAmongTheOtherVolumes) {
    // "/" is the boot volume: the rest, in the order read.
    SystemMetrics m = withVolumes({volume("/media/a", "A", gb, gb), volume("/", "Root", gb, gb), volume("/media/b", "B", gb, gb)});
    auto others = LoadPageFigures::otherVolumes(m);
    // Stops the test on a wrong size, because the indexing below would otherwise read past the
    // end.
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].path, "/media/a");
    EXPECT_EQ(others[1].path, "/media/b");
    // Without "/", the first volume is the boot volume, whatever its mount path.
    m = withVolumes({volume("/sysroot", "Sys", gb, gb), volume("/media/a", "A", gb, gb)});
    others = LoadPageFigures::otherVolumes(m);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].path, "/media/a");
    EXPECT_TRUE(LoadPageFigures::otherVolumes(withVolumes({volume("/", "Root", gb, gb)})).empty());
}

TEST(LoadPageFigures, TheDiskRowShowsWholeGigabytesUsedAndItsDisclosureOnlyWithOtherVolumes) {
    const SystemMetrics::Volume root = volume("/", "Root", 500 * gb, 120 * gb);
    // The second argument says whether other volumes exist, the third whether their list is open.
    // Open without other volumes still gives no disclosure.
    ResourceRowFigures row = LoadPageFigures::diskRow(root, false, true);
    EXPECT_EQ(row.title, "Диск");
    EXPECT_EQ(row.text, "380");
    EXPECT_EQ(row.unit, "ГБ");
    EXPECT_DOUBLE_EQ(row.value, 380);
    EXPECT_DOUBLE_EQ(row.high, 500);
    EXPECT_EQ(row.disclosure, std::nullopt);
    EXPECT_EQ(row.tooltip, "380 ГБ из 500 ГБ · свободно 120 ГБ");
    // An empty disclosure means nothing to fold, while false means a list that is folded in;
    // callers must tell the two apart.
    EXPECT_EQ(LoadPageFigures::diskRow(root, true, false).disclosure, std::optional<bool>(false));
    EXPECT_EQ(LoadPageFigures::diskRow(root, true, true).disclosure, std::optional<bool>(true));
    // More free than total: nothing in use, never below zero; a zero total draws 0 of 1.
    row = LoadPageFigures::diskRow(volume("/", "Odd", 10 * gb, 12 * gb), false, false);
    // 10 - 12 would be -2 and is held at 0, while the tooltip still gives the 12 GB free as
    // reported.
    EXPECT_DOUBLE_EQ(row.value, 0);
    EXPECT_EQ(row.text, "0");
    EXPECT_EQ(row.tooltip, "0 ГБ из 10 ГБ · свободно 12 ГБ");
    row = LoadPageFigures::diskRow(volume("/", "Empty", 0, 0), false, false);
    // The upper end becomes 1 so that the bar's range is never empty.
    EXPECT_DOUBLE_EQ(row.high, 1);
}

TEST(LoadPageFigures, AFoldedOutVolumeShowsItsUsageAndAFullBarWhenItReportsNothing) {
    // Used is 2 - 0.5 = 1.5 GB, so the fill is 1.5 / 2 = 0.75. The free half gigabyte is under 1
    // GB and is therefore written as 512 MB.
    const SystemMetrics::Volume disk = volume("/media/x", "X", 2 * gb, gb / 2);
    EXPECT_EQ(LoadPageFigures::volumeUsage(disk), "1.5 ГБ из 2.0 ГБ · свободно 512 МБ");
    EXPECT_DOUBLE_EQ(LoadPageFigures::volumeFill(disk), 0.75);
    // A zero total would make the fill 0 / 0, so this case has its own answer.
    EXPECT_DOUBLE_EQ(LoadPageFigures::volumeFill(volume("/media/y", "Y", 0, 0)), 1.0);
    EXPECT_EQ(LoadPageFigures::volumeUsage(volume("/media/y", "Y", 0, 0)), "< 1 МБ из < 1 МБ · свободно < 1 МБ");
}

TEST(LoadPageFigures, TheCPUMemoryAndTemperatureRows) {
    SystemMetrics::CPU cpu;
    // Gives 42.5 percent: the bar keeps the fraction while the text rounds to 43. Rounding half to
    // even would give 42.
    cpu.usage = 0.425;
    cpu.freeCores = 4.6;
    cpu.logicalCores = 8;
    ResourceRowFigures row = LoadPageFigures::cpuRow(cpu);
    EXPECT_EQ(row.text, "43");  // half away from zero
    EXPECT_DOUBLE_EQ(row.value, 42.5);
    EXPECT_EQ(row.tooltip, "43% · свободно 4.6 из 8 ядер");
    // A usage that is not a number: the bar at 0 and a dash, never an integer conversion.
    cpu.usage = std::numeric_limits<double>::quiet_NaN();
    row = LoadPageFigures::cpuRow(cpu);
    EXPECT_DOUBLE_EQ(row.value, 0);
    EXPECT_EQ(row.text, "—");

    SystemMetrics::Memory memory;
    memory.totalBytes = 32 * gb;
    // A third of a gigabyte over 12 reads as 12.3, and the remaining 19.67 as 19.7.
    memory.usedBytes = 12 * gb + gb / 3;
    memory.availableBytes = memory.totalBytes - memory.usedBytes;
    memory.swapUsedBytes = gb + gb / 5;
    row = LoadPageFigures::memoryRow(memory);
    EXPECT_EQ(row.text, "12.3");
    EXPECT_DOUBLE_EQ(row.high, 32);
    EXPECT_EQ(row.tooltip, "12.3 ГБ из 32.0 ГБ · свободно 19.7 ГБ · давление: норма · своп 1.2 ГБ");
    memory.totalBytes = 0;
    EXPECT_DOUBLE_EQ(LoadPageFigures::memoryRow(memory).high, 1);

    // The row is absent both without a sensor report and with a report that has no processor
    // reading.
    EXPECT_FALSE(LoadPageFigures::temperatureRow(std::nullopt));
    SensorReport sensors;
    EXPECT_FALSE(LoadPageFigures::temperatureRow(sensors));
    sensors.cpuCelsius = 64.5;
    std::optional<ResourceRowFigures> hot = LoadPageFigures::temperatureRow(sensors);
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->text, "65");
    EXPECT_DOUBLE_EQ(hot->low, 20);
    EXPECT_DOUBLE_EQ(hot->high, 105);
    EXPECT_EQ(hot->tooltip, "Процессор, шкала 20–105 °C");
    // An infinite reading keeps the row but puts the bar at the low end, 20, not at 105, and shows
    // a dash for the number.
    sensors.cpuCelsius = std::numeric_limits<double>::infinity();
    hot = LoadPageFigures::temperatureRow(sensors);
    EXPECT_DOUBLE_EQ(hot->value, 20);
    EXPECT_EQ(hot->text, "—");
}

QueueTicket ticket(QueueTicket::State state) {
    QueueTicket t;
    t.state = state;
    return t;
}

TEST(LoadPageFigures, TheQueueLinkCountsRunningAndWaitingTickets) {
    using S = QueueTicket::State;
    EXPECT_EQ(LoadPageFigures::queueSummary({}), "пусто");
    // The states are interleaved to show that the counts do not depend on the tickets' order.
    EXPECT_EQ(LoadPageFigures::queueSummary({ticket(S::running), ticket(S::waiting), ticket(S::running),
                                             ticket(S::waiting), ticket(S::waiting)}),
              "идёт 2 · ждёт 3");
    SimHealth health;
    EXPECT_FALSE(LoadPageFigures::simulatorsNotResponding(std::nullopt));
    // Only a service that does not respond counts; an unavailable one, like a missing reading,
    // raises no warning.
    health.state = SimHealth::State::unavailable;
    EXPECT_FALSE(LoadPageFigures::simulatorsNotResponding(health));
    health.state = SimHealth::State::notResponding;
    EXPECT_TRUE(LoadPageFigures::simulatorsNotResponding(health));
}

TEST(LoadPageFigures, FreeSlotsAreTheAdmissionSlotsLessTheJobsRunningHere) {
    using S = QueueTicket::State;
    Assessment a;
    a.recommendedParallelJobs = 3;
    a.admissionSlots = 1;
    // 1 - 1 = 0. The recommendation would have given 3 - 1 = 2, so admission slots take precedence
    // when set.
    EXPECT_EQ(LoadPageFigures::freeSlots(a, {ticket(S::running)}), 0);
    EXPECT_EQ(LoadPageFigures::freeSlots(a, {ticket(S::running), ticket(S::running)}), 0);  // never below 0
    a.admissionSlots.reset();
    // Without admission slots the recommendation counts; waiting jobs take no slot.
    EXPECT_EQ(LoadPageFigures::freeSlots(a, {ticket(S::running), ticket(S::waiting), ticket(S::waiting)}), 2);
}

TEST(LoadPageFigures, TheHealthButtonShowsBelowAPerfectScore) {
    // Missing health is not treated as a poor score: the button stays hidden.
    EXPECT_FALSE(LoadPageFigures::showsHealthButton(std::nullopt));
    Health h;
    h.score = 100;
    EXPECT_FALSE(LoadPageFigures::showsHealthButton(h));
    h.score = 99;
    EXPECT_TRUE(LoadPageFigures::showsHealthButton(h));
}

TEST(LoadPageFigures, TheVerdictsCauseIsTheFirstReasonInTheLanguage) {
    Assessment a;
    // Without reasons the cause is absent, not an empty string.
    EXPECT_EQ(LoadPageFigures::verdictCause(a, AppLanguage::ru), std::nullopt);
    a.level = LoadLevel::overloaded;
    a.reasons = {"CPU 97%", "swap"};
    a.reasonsRu = {"процессор 97%", "своп"};
    EXPECT_EQ(LoadPageFigures::verdictLane(a.level), 2);
    EXPECT_EQ(LoadPageFigures::verdictCause(a, AppLanguage::ru), "процессор 97%");
    // While the separate English list is unset, the general reasons serve for English; once set,
    // it replaces them.
    EXPECT_EQ(LoadPageFigures::verdictCause(a, AppLanguage::en), "CPU 97%");
    a.reasonsEn = std::vector<std::string>{"CPU is at 97%"};
    EXPECT_EQ(LoadPageFigures::verdictCause(a, AppLanguage::en), "CPU is at 97%");
    // No Hebrew lines: English stands in.
    EXPECT_EQ(LoadPageFigures::verdictCause(a, AppLanguage::he), "CPU is at 97%");
}

Relocation::Record moved(std::string id, std::string title, std::string volume) {
    Relocation::Record r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.volumeName = std::move(volume);
    return r;
}

TEST(MovedFolders, ARightToLeftTitleReadsInItsOwnOrderOnOneLine) {
    // Neither id is in the move window's catalogue, so the titles stay as given, and the shared
    // disk name joins both into one row.
    const std::vector<MovedFolders::Row> rows =
        MovedFolders::rows({moved("unknown-id", "ארכיוני Xcode", "Tank"), moved("other-id", "Old photos", "Tank")});
    ASSERT_EQ(rows.size(), 1u);
    // U+2068 and U+2069 isolate the right-to-left title so that it cannot reorder the text around
    // it, and the no-break space keeps its words on one line. The left-to-right title gets
    // neither.
    EXPECT_EQ(rows[0].names, "\u2068ארכיוני\u00A0Xcode\u2069, Old photos");
}

TEST(MovedFolders, OneRowPerDiskOrderedByNameWithItsFoldersInListOrder) {
    EXPECT_TRUE(MovedFolders::rows({}).empty());
    // Tank comes first and again last, so the result shows both the sorting by disk and the
    // grouping of records that are not adjacent.
    const std::vector<MovedFolders::Row> rows = MovedFolders::rows(
        {moved("xcode-derived-data", "DerivedData", "Tank"), moved("npm-cache", "npm cache", "Archive"),
         moved("unknown-id", "Old photos", "Tank")});
    ASSERT_EQ(rows.size(), 2u);
    // A folder of the move window's catalogue carries that window's title, not the record's.
    EXPECT_EQ(rows[0], (MovedFolders::Row{"Archive", moveTitle("npm-cache", "npm cache")}));
    // The catalogue title depends on the current language, so the literal is compared only in a
    // Russian run.
    if (Language::current() == AppLanguage::ru) {
        EXPECT_EQ(rows[0].names, "Кэш npm");
    }
    // An id the move window does not know keeps the record's own title.
    EXPECT_EQ(rows[1], (MovedFolders::Row{"Tank", "Xcode DerivedData, Old photos"}));
    EXPECT_EQ(MovedFolders::rowText(rows[1]), "«Tank» не подключён: Xcode DerivedData, Old photos");
    // Plain byte order: an upper-case name before a lower-case one.
    const auto ordered = MovedFolders::rows({moved("a", "A", "beta"), moved("b", "B", "Zed")});
    EXPECT_EQ(ordered[0].volumeName, "Zed");
}

}  // namespace
}  // namespace loadPageFiguresTest
