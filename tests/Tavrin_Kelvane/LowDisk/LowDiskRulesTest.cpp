// When the low-disk panel rises, stays quiet, refreshes or goes away: the thresholds with
// and without the owner's setting, the six-hour quiet time and the critical level, and a
// threshold too large for 64 bits.

#include "Tavrin_Kelvane/LowDisk/LowDiskRules.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskTexts.hpp"
#include "VantorCore/Text/Hebrew.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lowDiskRulesTest {
namespace {

using LowDiskRules::Step;

// Feeds fixed free-space figures, settings and moments to LowDiskRules::decide and compares the
// step it returns. The threshold is worked out first from the owner's setting, then handed to
// decide with the state of the last raising, so no real disk or waiting is involved. The
// LowDiskTexts tests turn byte counts and hand-built reports into the panel's wording.
constexpr std::int64_t GB = std::int64_t{1} << 30;

// The fraction of a byte is cut off: gb(14.9) is 15 998 753 177, a hair under 14.9 GB.
std::int64_t gb(double n) { return static_cast<std::int64_t>(n * static_cast<double>(GB)); }

// With nothing set the panel rises below 15 GB and goes from 17 GB on; in between nothing changes,
// so free space wavering around 15 GB can't make it flicker. An own threshold gets the same 2 GB
// band: 40 recovers at 42. Zero and negative settings act like none.
TEST(LowDiskRules, ThresholdsAndTheHidingBand) {
    const Date now = Clock::now();
    struct Case {
        std::optional<std::int64_t> setting;
        std::int64_t free;
        Step step;
    };
    const std::vector<Case> cases{
        {std::nullopt, gb(14.9), Step::raise},   {std::nullopt, gb(15.0), Step::unchanged},
        {0, gb(14.9), Step::raise},              {-3, gb(14.9), Step::raise},
        {std::nullopt, gb(16.9), Step::unchanged}, {std::nullopt, gb(17.0), Step::recovered},
        {40, gb(39.9), Step::raise},             {40, gb(41.9), Step::unchanged},
        {40, gb(42), Step::recovered},
    };
    for (const Case& c : cases) {
        // The -99 only labels a case without a setting in a failure message.
        SCOPED_TRACE(std::to_string(c.setting.value_or(-99)) + " GB set, free " + std::to_string(c.free));
        EXPECT_EQ(LowDiskRules::decide({}, c.free, LowDiskRules::threshold(c.setting), now), c.step);
    }
}

// 2^62 GB would be 2^92 bytes, so the conversion to bytes and the 2 GB added for hiding both have
// to stop at the end of the range instead of wrapping.
TEST(LowDiskRules, AThresholdBeyondSixtyFourBitsHoldsAtTheirEnd) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t threshold = LowDiskRules::threshold(std::int64_t{1} << 62);
    // Within one GB of the end is enough, which leaves room for a threshold kept to whole GB.
    EXPECT_GT(threshold, most - GB);
    EXPECT_EQ(LowDiskRules::hidingLevel(threshold), most);
    EXPECT_EQ(LowDiskRules::decide({}, gb(500), threshold, Clock::now()), Step::raise);
    // Free space equal to the hiding level already counts as recovered.
    EXPECT_EQ(LowDiskRules::decide({}, most, threshold, Clock::now()), Step::recovered);
}

// The state's flag tells whether the last raising was critical. A plain one still lets a fall
// below 5 GB through during the quiet time; a critical one silences that too. The limit itself is
// quiet: 21 600 seconds stays silent, 21 600.5 raises.
TEST(LowDiskRules, QuietForSixHoursAfterARaisingUnlessItGetsCritical) {
    const Date raised = Clock::now();
    const std::int64_t threshold = LowDiskRules::threshold(std::nullopt);
    auto after = [&](double seconds) { return raised + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); };
    const LowDiskRules::State plain{raised, false};
    const LowDiskRules::State critical{raised, true};
    struct Case {
        const char* what;
        LowDiskRules::State state;
        std::int64_t free;
        double seconds;
        Step step;
    };
    const std::vector<Case> cases{
        {"7 GB two hours after 8 GB", plain, gb(7), 7200, Step::quiet},
        {"under 5 GB after a plain raising", plain, gb(4.9), 7200, Step::raise},
        {"3 GB after a critical raising", critical, gb(3), 7200, Step::quiet},
        {"critical, exactly six hours later", critical, gb(1), 21'600, Step::quiet},
        {"critical, past six hours", critical, gb(1), 21'600.5, Step::raise},
        {"plain, past six hours", plain, gb(10), 21'601, Step::raise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LowDiskRules::decide(c.state, c.free, threshold, after(c.seconds)), c.step);
    }
}

TEST(LowDiskTexts, FiguresRecentGrowthAndTheSafeAmount) {
    // 4.3 GB is 4 617 089 843.2 bytes, so this count lies just below it; the figure is rounded, as
    // cutting would give 4.2.
    EXPECT_EQ(LowDiskTexts::logDetail(4'617'089'843), "4.3 GB free");
    // Never a negative used size.
    EXPECT_EQ(LowDiskTexts::usageLine(gb(100), gb(120)), "< 1 МБ из 100.0 ГБ · свободно 120.0 ГБ");
    // Only space taken makes a change line.
    EXPECT_FALSE(LowDiskTexts::changeLine(DiskHistory::FreeChange{gb(2), Clock::now()}, "1.1.26"));
    // The change is in free space, so minus 3 GB reads as 3 GB more taken.
    EXPECT_EQ(LowDiskTexts::changeLine(DiskHistory::FreeChange{-gb(3), Clock::now()}, "01.12.2026"),
              "С 01.12.2026 занято ещё 3.0 ГБ");

    DiskUsage::Report report;
    // Sizes fall from 100 to 93; the five rows kept are f0 to f4, in that order.
    for (int i = 0; i < 8; ++i) report.recent.push_back({"/home/o/f" + std::to_string(i), "f", 100 - i});
    DiskUsage::Kind safe, review, keep;
    safe.safety = DiskUsage::Safety::safe;
    review.safety = DiskUsage::Safety::review;
    keep.safety = DiskUsage::Safety::keep;
    report.advice = {{"/a", "a", gb(3), safe}, {"/b", "b", gb(2), review}, {"/c", "c", gb(1), keep}};
    const std::vector<DiskUsage::Change> recent = LowDiskTexts::recentOf(report);
    ASSERT_EQ(recent.size(), 5u);
    EXPECT_EQ(recent.back().path, "/home/o/f4");
    // Of the 6 GB advised only the 3 GB marked safe count; review and keep are left out.
    EXPECT_EQ(LowDiskTexts::safeBytesOf(report), gb(3));
    EXPECT_EQ(LowDiskTexts::cleanButtonTitle(gb(3)), "Очистить 3.0 ГБ…");
    EXPECT_EQ(LowDiskTexts::cleanButtonTitle(0), "Очистка…");
}

TEST(LowDiskTexts, GrowthRowsNameTheirKindInTheAppLanguage) {
    const std::string home = "/home/o";
    const DiskUsage::Change build{home + "/Library/Developer/Xcode/DerivedData", "DerivedData", 1};
    EXPECT_EQ(LowDiskTexts::changeTitle(build, home, AppLanguage::en), "Xcode build data");
    EXPECT_EQ(LowDiskTexts::changeTitle(build, home, AppLanguage::ru), "Данные сборки Xcode");
    // Hebrew comes from the kind's Russian text, never the English one.
    EXPECT_EQ(LowDiskTexts::changeTitle(build, home, AppLanguage::he), "נתוני בנייה של Xcode");
    const DiskUsage::Change own{home + "/Projects", "Projects", 1};
    EXPECT_EQ(LowDiskTexts::changeTitle(own, home, AppLanguage::ru), "Ваши файлы");
    EXPECT_EQ(LowDiskTexts::changeTitle(own, home, AppLanguage::he),
              Language::textFromRussian(AppLanguage::he, "Your files", "Ваши файлы"));
    // The comparison above would also pass if the lookup itself gave back English; this line rules
    // that out.
    EXPECT_NE(LowDiskTexts::changeTitle(own, home, AppLanguage::he), "Your files");
}

}  // namespace
}  // namespace lowDiskRulesTest
