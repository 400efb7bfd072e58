/*
 * Checks the catalogue of pages and the run that draws views into a folder of picture files. Each
 * run test makes its own RenderFixture, draws a small plain widget or stages settings, then reads
 * the result from the returned value, wrote(), the folder and the run's settings. A failed picture
 * must not stop the following one, and finish() must undo what was staged.
 */
#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"

#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RenderCatalogue, EveryPictureOnceButTheTwoPopoverPagesDrawnAgain) {
    std::set<std::string> names;
    std::vector<std::string> twice;
    for (const Render::Page& page : Render::catalogue()) {
        ASSERT_NE(page.build, nullptr) << page.file;
        // insert() reports false for a name already seen, so the repeats gather in catalogue
        // order: 181 entries with two repeats make 179 different files.
        if (!names.insert(page.file).second) twice.push_back(page.file);
    }
    EXPECT_EQ(Render::catalogue().size(), 181u);
    EXPECT_EQ(twice, (std::vector<std::string>{"menu-system.png", "menu-apps.png"}));
    EXPECT_STREQ(Render::catalogue().front().file, "menu.png");
    EXPECT_STREQ(Render::catalogue().back().file, "settings-general-helper-ready.png");
}

TEST(RenderRun, AViewIsDrawnAtItsSizeWithTwoUnitsAboveAndBelowOverTheWindowColour) {
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        QWidget view;
        view.setFixedSize(300, 200);
        ASSERT_TRUE(f.run->renderPNG(view, "plain.png"));
        const QImage image = f.image("plain.png");
        EXPECT_EQ(image.size(), QSize(300, 204));
        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        EXPECT_EQ(image.pixelColor(0, 0), window);
        // The 200 rows of the view plus two above and two below give 204, so row 203 is the last
        // one and lies in the added band.
        EXPECT_EQ(image.pixelColor(150, 203), window);
        EXPECT_TRUE(f.run->wrote("plain.png"));
    }
}

TEST(RenderRun, APictureThatCannotBeWrittenIsMissingAndTheNextStillIs) {
    RenderFixture f;
    QWidget view;
    view.setFixedSize(40, 30);
    std::filesystem::create_directories(f.out.path() / "taken.png");  // a folder where the file would go
    EXPECT_FALSE(f.run->renderPNG(view, "taken.png"));
    EXPECT_FALSE(f.run->wrote("taken.png"));
    EXPECT_TRUE(f.run->renderPNG(view, "next.png"));
    // Nothing half-written stays beside the pictures.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(f.out.path())) left.push_back(entry.path().filename());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    // The "taken.png" among them is the folder made above.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"next.png", "taken.png"}));
}

TEST(RenderRun, StagedSettingsGoBackAsTheyWereWhenTheRunEnds) {
    RenderFixture f;
    // One key has a value before staging and the other is never set here, so both ways back are
    // covered: restored to "name", and removed again.
    f.run->defaults().set("appSort", std::string("name"));
    f.run->stage("appSort", std::string("memory"));
    f.run->stage("settingsPane", std::string("fans"));
    EXPECT_EQ(f.run->defaults().text("appSort"), "memory");
    f.run->finish();
    EXPECT_EQ(f.run->defaults().text("appSort"), "name");
    EXPECT_FALSE(f.run->defaults().object("settingsPane"));
}

}  // namespace
