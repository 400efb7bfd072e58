/*
 * Checks the helpers that the cards share: grouping and ordering of processes, device symbols, and
 * the texts for sizes, times and numbers. Inputs are built from fixed numbers and dates, so the
 * results do not depend on the clock. Two rules recur: equal entries keep their incoming order,
 * and a value that cannot be shown becomes a dash or no text. Tests whose text depends on a locale
 * set that locale first.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

#include "TavrinDesign/Appearances.hpp"

#include <QDateTime>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace cardUtilitiesTest {
namespace {

using namespace Cards;

// The real and private sizes are set to a half and a quarter of the memory, so a test can tell the
// three apart and notice when grouping drops the last two.
ProcessSample process(std::int32_t pid, std::string name, std::optional<std::string> app, double cpu,
                      std::uint64_t memory) {
    ProcessSample p;
    p.pid = pid;
    p.name = std::move(name);
    p.appName = std::move(app);
    p.cpuPercent = cpu;
    p.memoryBytes = memory;
    p.realBytes = memory / 2;
    p.privateBytes = memory / 4;
    return p;
}

// Counts from a fixed moment, so spans are exact and repeatable.
Date at(double seconds) { return Clock::fromSecondsSince1970(1'700'000'000 + seconds); }

// Only the dates are set, because the span text is what these points are for.
std::vector<MetricHistory::Point> spanning(double seconds) {
    MetricHistory::Point first, last;
    first.date = at(0);
    last.date = at(seconds);
    return {first, last};
}

TEST(CardUtilities, GroupingByAppSumsIntoTheFirstProcessAndDropsItsOwnSizes) {
    // Groups come out in order of first appearance, 10, 11 and 15, and keep the first member's pid
    // and name, so the browser entry is still called Helper. Its sums are 10 + 20 + 30 = 60% and
    // 100 + 200 + 300 = 600 MiB.
    const std::vector<ProcessSample> grouped = groupedByApp({
        process(10, "Helper", "Browser", 10, 100 << 20),
        process(11, "make", std::nullopt, 5, 1 << 20),
        process(12, "Renderer", "Browser", 20, 200 << 20),
        process(13, "make", std::nullopt, 1, 1 << 20),  // same tool name, no app: merges too
        process(14, "Browser", "Browser", 30, 300 << 20),
        process(15, "Editor", "Editor", 2, 50 << 20),
    });
    ASSERT_EQ(grouped.size(), 3u);
    EXPECT_EQ(grouped[0].pid, 10);
    EXPECT_EQ(grouped[0].name, "Helper");
    EXPECT_DOUBLE_EQ(grouped[0].cpuPercent, 60);
    EXPECT_EQ(grouped[0].memoryBytes, std::uint64_t{600} << 20);
    // The first process's own sizes would not match a summed entry, so a merged group carries
    // none.
    EXPECT_FALSE(grouped[0].realBytes || grouped[0].privateBytes);
    EXPECT_EQ(grouped[1].name, "make");
    EXPECT_DOUBLE_EQ(grouped[1].cpuPercent, 6);
    EXPECT_TRUE(grouped[2].realBytes && grouped[2].privateBytes);  // alone: keeps its sizes
}

TEST(CardUtilities, MemoryDetailNamesTheSizesKnown) {
    ProcessSample p = process(1, "a", std::nullopt, 0, 0);
    p.realBytes = 512ull << 20;
    p.privateBytes = 300ull << 20;
    EXPECT_EQ(memoryDetail(p), "реальная 512 МБ · собственная 300 МБ");
    p.realBytes.reset();
    EXPECT_EQ(memoryDetail(p), "собственная 300 МБ");
    // With no size known the result is empty and not a blank string, so a caller can leave the
    // line out.
    p.privateBytes.reset();
    EXPECT_EQ(memoryDetail(p), std::nullopt);
}

TEST(CardUtilities, DeviceSymbolsByKind) {
    // Matching is exact and case-sensitive: an empty, unknown or capitalised kind gets the general
    // wireless symbol.
    const std::pair<const char*, const char*> cases[] = {
        {"headphones", "airpodspro"}, {"keyboard", "keyboard"}, {"mouse", "magicmouse"},
        {"trackpad", "rectangle.and.hand.point.up.left"}, {"other", "dot.radiowaves.left.and.right"},
        {"", "dot.radiowaves.left.and.right"}, {"Keyboard", "dot.radiowaves.left.and.right"}};
    for (const auto& [kind, symbol] : cases) EXPECT_EQ(deviceSymbol(kind), symbol) << kind;
}

TEST(CardUtilities, ListOrdersAreLargestFirstAndStable) {
    // Processes 1 and 3 tie at 5% and keep their order behind process 2, while their memory
    // differs and puts 3 ahead of 1. For the disk, reads and writes are added: 100, 50 and 60 +
    // 40.
    std::vector<ProcessSample> ps = {process(1, "a", {}, 5, 1), process(2, "b", {}, 9, 3), process(3, "c", {}, 5, 2)};
    ps[0].diskReadPerSec = 100;
    ps[1].diskWritePerSec = 50;
    ps[2].diskReadPerSec = 60;
    ps[2].diskWritePerSec = 40;
    const auto pids = [](const std::vector<ProcessSample>& list) {
        std::vector<int> out;
        for (const auto& p : list) out.push_back(p.pid);
        return out;
    };
    EXPECT_EQ(pids(byCPU(ps)), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(pids(byMemory(ps)), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(pids(byDiskIO(ps)), (std::vector<int>{1, 3, 2}));  // 100 and 100 keep their order
    // NaN compares false with everything, which would break the ordering a sort needs, so it must
    // be handled apart and is expected last.
    const auto hot = hottestFirst({{"a", 40}, {"b", std::nan("")}, {"c", 70}, {"d", 40}});
    EXPECT_EQ(hot[0].name, "c");
    EXPECT_EQ(hot[1].name, "a");
    EXPECT_EQ(hot[2].name, "d");
    EXPECT_EQ(hot[3].name, "b");
}

TEST(CardUtilities, HistorySpanInSecondsThenWholeMinutes) {
    // Both units are cut, not rounded: 59.9 s stays at 59 s, and 150 s is 2 minutes. The switch to
    // minutes happens at exactly 60.
    const std::pair<double, const char*> cases[] = {
        {59.9, "59 с"}, {60, "1 мин"}, {119, "1 мин"}, {150, "2 мин"}, {0, "0 с"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(historySpanText(spanning(seconds)), text) << seconds;
    EXPECT_EQ(historySpanText({}), "0 с");
    // A single point has no span, even though its date lies 30 seconds in.
    EXPECT_EQ(historySpanText({spanning(30)[1]}), "0 с");
}

TEST(CardUtilities, ShortDateTimeShowsTheTimeAloneForToday) {
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    // Noon leaves room on both sides: one hour earlier is still the same day, whatever the local
    // time zone. The second argument of shortDateTime stands for the current time.
    const QDateTime noon(QDate(2026, 12, 17), QTime(12, 0));
    const auto date = [](const QDateTime& t) { return Clock::fromSecondsSince1970(t.toSecsSinceEpoch()); };
    const std::string today = shortDateTime(date(noon.addSecs(-3600)), date(noon));
    EXPECT_EQ(today.find("Dec"), std::string::npos) << today;
    EXPECT_NE(today.find("11"), std::string::npos) << today;
    const std::string yesterday = shortDateTime(date(noon.addDays(-1)), date(noon));
    EXPECT_NE(yesterday.find("16 Dec 2026"), std::string::npos) << yesterday;
}

TEST(CardUtilities, NumbersNeverConvertWhatIsNotAWholeNumber) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Halves round away from zero here: 12.5 becomes 13, 54.5 becomes 55 and -0.5 becomes -1.
    // cutText drops the fraction instead.
    EXPECT_EQ(percentText(0.125), "13%");
    EXPECT_EQ(percentText(0.004), "0%");
    EXPECT_EQ(percentText(nan), "—");
    EXPECT_EQ(roundedCelsiusText(54.5), "55 °C");
    EXPECT_EQ(roundedCelsiusText(54.4), "54 °C");
    EXPECT_EQ(roundedCelsiusText(-0.5), "-1 °C");
    EXPECT_EQ(roundedCelsiusText(nan), "— °C");
    // Finite but far beyond any integer type; converting it would be undefined behaviour in C++,
    // so it is treated like NaN. The same goes for 1e30 bytes below.
    EXPECT_EQ(roundedCelsiusText(1e300), "— °C");
    EXPECT_EQ(cutText(31.9), "31");
    EXPECT_EQ(cutText(-inf), "—");
    EXPECT_EQ(fixedText(2.346, 2), "2.35");
    EXPECT_EQ(fixedText(inf, 1), "—");
    EXPECT_EQ(byteTotalText(3.5 * (1ull << 40)), "3.5 ТБ");
    EXPECT_EQ(byteTotalText(1e30), "—");
    EXPECT_EQ(byteTotalText(nan), "—");
}

TEST(CardUtilities, FixedTextUsesAPeriodInEveryLocale) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    // Russian number formatting uses a decimal comma; with both the Qt and the C locale changed,
    // the text must still have a period. 1.25 is an exact tie and gives 1.2, unlike percentText,
    // which rounds halves up.
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    EXPECT_EQ(fixedText(1.25, 1), "1.2");
    // The C locale belongs to the whole process, so it is set back to keep decimal commas out of
    // the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace cardUtilitiesTest
