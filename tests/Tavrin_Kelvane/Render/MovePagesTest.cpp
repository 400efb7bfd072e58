/*
 * Checks the demo data behind the move pictures by itself, then draws the two pages in order in
 * light and dark. The list of folders away exists only during the drawing, so the second test
 * follows it through the monitor's change signal instead of reading it afterwards.
 */
#include "GroupRun.hpp"

#include "Tavrin_Kelvane/Render/MoveDemo.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace movePagesTest {
namespace {

// Works out the expected ticks from the candidates themselves, so sizes may change as long as the
// selection still names the two largest.
TEST(MoveDemo, TheTwoLargestFoldersWithASizeAreTickedAndTheBlockedOneHasNoSize) {
    const std::vector<Relocation::Candidate> items = Render::MoveDemo::candidates();
    std::vector<Relocation::Candidate> sized;
    std::ranges::copy_if(items, std::back_inserter(sized), [](const auto& item) { return item.bytes.has_value(); });
    // Largest first. Dereferencing bytes is sound only because candidates without a size were
    // filtered out above.
    std::ranges::sort(sized, std::greater<>(), [](const auto& item) { return *item.bytes; });
    ASSERT_GE(sized.size(), 2u);
    EXPECT_EQ(Render::MoveDemo::selection(), (std::set<std::string>{sized[0].id, sized[1].id}));
    const auto blocked = std::ranges::find_if(items, [](const auto& item) { return item.blocked.has_value(); });
    ASSERT_NE(blocked, items.end());
    EXPECT_FALSE(blocked->bytes);

    const std::vector<Relocation::Record> away = Render::MoveDemo::awayFolders(Clock::now());
    ASSERT_EQ(away.size(), 2u);
    // The two records cover opposite cases: the first has neither mark, the second has both.
    EXPECT_FALSE(away[0].regrows || away[0].fallback);
    EXPECT_TRUE(away[1].regrows && away[1].fallback);
    EXPECT_EQ(Render::MoveDemo::disk().format, "ext4");
    EXPECT_TRUE(Render::MoveDemo::disk().path.starts_with("/media/"));
}

TEST(MovePages, TheMoveWindowOverTheDemoDiskThenThePopoversListOfFoldersAway) {
    const std::vector<std::string> pages = groupRun::pagesOf(Render::movePages);
    ASSERT_EQ(pages, (std::vector<std::string>{"move.png", "menu-moved-away.png"}));
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        std::vector<std::size_t> awayWhileDrawn;
        // Records the length of the list at each movedAway change and ignores the other kinds. The
        // expected {2, 0} thus also means exactly two publications: one that fills the list and
        // one that empties it.
        QObject::connect(f.monitor.get(), &Monitor::changed, [&](Monitor::Published which) {
            if (which == Monitor::Published::movedAway) awayWhileDrawn.push_back(f.monitor->movedAway().size());
        });
        for (const std::string& page : pages) {
            EXPECT_EQ(Render::movePages(*f.run, page), Render::Outcome::drawn) << page;
            EXPECT_TRUE(f.run->wrote(page)) << page;
            groupRun::keep(f, page);
        }
        // The disk is remembered as the owner's choice would be, until the run puts it back.
        EXPECT_EQ(f.run->defaults().text("moveDisk"), Render::MoveDemo::disk().path);
        EXPECT_EQ(f.image("move.png").width(), 500);
        EXPECT_EQ(f.image("menu-moved-away.png").width(), 332);
        // Two folders away while the list was drawn, none afterwards.
        EXPECT_EQ(awayWhileDrawn, (std::vector<std::size_t>{2, 0}));
        EXPECT_TRUE(f.monitor->movedAway().empty());
    }
}

}  // namespace
}  // namespace movePagesTest
