/*
 * Checks the widget's fixed properties and the entries its provider makes from the summary file.
 * The provider gets its clocks and its loader from the test, so the time of each read is known and
 * no real time has to pass. The second test takes the file through its states in order: absent,
 * valid, holding an absurd figure, and cut short. The absent state has to come first, because it
 * also shows that reading creates no folder.
 */
#include "widget/LoadWidget.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "widget/WidgetFigures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace loadWidgetTest {
namespace {

namespace fs = std::filesystem;

// A summary as the application writes it, with `cpu` as given.
std::string summary(const std::string& cpu) {
    // The figure goes in without quotes, so it must be the text of a JSON value, such as 0.5 or
    // 1e300.
    return R"({"apps":[],"cpu":)" + cpu +
           R"(,"date":"2026-12-15T06:09:29Z","disks":[],"jobs":2,"level":"busy","memoryTotal":16,"memoryUsed":8,)"
           R"("pressure":"normal","swapBytes":0})";
}

TEST(LoadWidget, TheConfigurationOffersThreeSizes) {
    EXPECT_EQ(LoadWidget::kind, "TavrinVantorLoad");
    EXPECT_EQ(LoadWidget::displayName, "Нагрузка Mac");
    EXPECT_EQ(WidgetFigures::text(LoadWidget::description, AppLanguage::en),
              "CPU, memory, disks, temperature and the heaviest apps.");
    struct Case {
        std::string word;
        std::optional<LoadWidget::Family> family;
        int width, height;
    };
    const std::vector<Case> cases{{"small", LoadWidget::Family::small, 170, 170},
                                  {"medium", LoadWidget::Family::medium, 364, 170},
                                  {"large", LoadWidget::Family::large, 364, 382},
                                  {"Large", std::nullopt, 0, 0},
                                  {"", std::nullopt, 0, 0}};
    for (const Case& c : cases) {
        // The match is exact: "Large" with a capital and the empty word both give no family.
        EXPECT_EQ(LoadWidget::family(c.word), c.family) << c.word;
        // Without a family there is nothing to dereference, and the zero sizes in those rows are
        // not used.
        if (!c.family) continue;
        EXPECT_EQ(LoadWidget::rawValue(*c.family), c.word);
        EXPECT_EQ(LoadWidget::size(*c.family).width, c.width);
        EXPECT_EQ(LoadWidget::size(*c.family).height, c.height);
    }
}

TEST(LoadWidget, EntriesCarryWhatTheFileHoldsAndTheTimelineRenewsFiveMinutesAfterItWasMade) {
    LoadWidget::Provider provider;
    const Date made = Clock::fromSecondsSince1970(1'900'000'000);
    int reads = 0;
    double boot = 1000;
    provider.now = [&] { return made; };
    // The second clock read, after the file, sets the renewal.
    provider.bootSeconds = [&] { return boot += 7; };
    // Each read is counted and moves the boot clock by 60 seconds, so the renewal time shows
    // whether the clock was asked before or after the file.
    provider.load = [&] {
        ++reads;
        boot += 60;  // a slow read
        return WidgetSnapshot::load(LoadWidget::snapshotFile());
    };

    // No file: no summary anywhere, and the renewal all the same.
    EXPECT_FALSE(provider.placeholder().snapshot);
    EXPECT_FALSE(provider.snapshot().snapshot);
    LoadWidget::Timeline timeline = provider.timeline();
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_FALSE(timeline.entries[0].snapshot);
    EXPECT_EQ(timeline.entries[0].date, made);
    // snapshot() and timeline() each read once, which adds 120; one clock read adds 7, and five
    // minutes add 300, giving 1487. Asking the clock before the second read would give 1367.
    EXPECT_EQ(timeline.renewAtBootSeconds, 1000 + 120 + 7 + 300);
    EXPECT_EQ(reads, 2);
    // Reading made nothing.
    EXPECT_FALSE(fs::exists(LoadWidget::groupFolder()));

    // The reads above made no folder, so the test creates it before writing the file.
    ASSERT_TRUE(Files::createDirectories(Paths::appGroupFolder()));
    ASSERT_TRUE(Files::writeAtomically(LoadWidget::snapshotFile(), summary("0.5")));
    const int before = reads;
    EXPECT_FALSE(provider.placeholder().snapshot);  // never reads
    EXPECT_EQ(reads, before);
    ASSERT_TRUE(provider.snapshot().snapshot);
    timeline = provider.timeline();
    ASSERT_TRUE(timeline.entries[0].snapshot);
    // The summary's own (old) time is kept; the entry is dated when it was made.
    EXPECT_EQ(timeline.entries[0].snapshot->date, Clock::fromSecondsSince1970(1'797'314'969));
    // The entry has the provider's time, 1900000000, while the summary inside keeps 1797314969,
    // which is its 2026-12-15T06:09:29Z.
    EXPECT_EQ(timeline.entries[0].date, made);
    EXPECT_EQ(timeline.entries[0].snapshot->level, LoadLevel::busy);

    // A hand-made figure beyond any percent reads, and shows as a dash.
    ASSERT_TRUE(Files::writeAtomically(LoadWidget::snapshotFile(), summary("1e300")));
    timeline = provider.timeline();
    ASSERT_TRUE(timeline.entries[0].snapshot);
    // 1e300 fits a double, so the file still loads; it is the formatting that turns the figure
    // down.
    EXPECT_EQ(WidgetFigures::wholePercent(timeline.entries[0].snapshot->cpu), "—");
    ASSERT_TRUE(Files::writeAtomically(LoadWidget::snapshotFile(), "{"));
    // A file cut short acts like an absent one: the entry is there without a summary, and the one
    // read earlier is not reused.
    EXPECT_FALSE(provider.timeline().entries[0].snapshot);
}

}  // namespace
}  // namespace loadWidgetTest
