#include "GroupRun.hpp"

#include "TavrinDesign/OffscreenCapture.hpp"

#include <gtest/gtest.h>

namespace popoverPagesTest {
namespace {

TEST(PopoverPages, ThePopoverOnThreePagesAndEveryPaneButTheTerminalsChangingNothing) {
    const std::vector<std::string> pages = groupRun::pagesOf(Render::popoverPages);
    ASSERT_EQ(pages, (std::vector<std::string>{"menu.png", "menu-apps.png", "menu-system.png", "settings-general.png",
                                               "settings-menuBar.png", "settings-notifications.png",
                                               "settings-fans.png", "settings-internet.png", "settings-ai.png",
                                               "settings-companions.png"}));
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        for (const std::string& page : pages) {
            EXPECT_EQ(Render::popoverPages(*f.run, page), Render::Outcome::drawn) << page;
            EXPECT_TRUE(f.run->wrote(page)) << page;
            groupRun::keep(f, page);
        }
        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        // The three popover pages share the popover's width; the panes are as wide as the
        // settings window's content, and no wider for the fans pane on a machine without fans.
        const QImage menu = f.image("menu.png");
        for (const char* page : {"menu-apps.png", "menu-system.png"}) EXPECT_EQ(f.image(page).width(), menu.width()) << page;
        EXPECT_EQ(menu.pixelColor(0, 0), window);
        for (const std::string& page : pages) {
            if (page.starts_with("settings-")) {
                EXPECT_EQ(f.image(page).width(), 680) << page;
                EXPECT_EQ(f.image(page).pixelColor(0, 0), window) << page;
            }
        }
        // The pictures are of the settings as they are: neither the popover's page nor the
        // pane shown was stored to draw them.
        EXPECT_FALSE(f.run->defaults().object("menuPage"));
        EXPECT_FALSE(f.run->defaults().object("settingsPane"));
    }
}

TEST(PopoverPages, TheTerminalPaneAndAnyOtherNameAreNotOfThisGroup) {
    RenderFixture f;
    for (const char* page : {"settings-terminal.png", "menu-log.png", "menu-queue.png"}) {
        EXPECT_EQ(Render::popoverPages(*f.run, page), Render::Outcome::notBuilt) << page;
        EXPECT_FALSE(std::filesystem::exists(f.file(page))) << page;
    }
}

}  // namespace
}  // namespace popoverPagesTest
