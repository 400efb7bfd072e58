// The popover rendered offscreen into build/tests/renders/: the load page over a busy
// machine with jobs in the queue, the overload guard acting and low space on the boot
// disk, in English, Russian and Hebrew (right to left), and the system page, each on a
// light and a dark panel.

#include "Tavrin_Kelvane/AppLabels.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/LineDirections.hpp"
#include "PopoverScene.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace popoverRenderTest {
namespace {

using namespace popoverScene;

// One language's pictures: name ends the file name, language goes to the view's options, locale
// becomes the default while its pictures are drawn, and direction is set on the frame.
struct RenderLanguage {
    const char* name;
    AppLanguage language;
    QLocale locale;
    Qt::LayoutDirection direction;
};

// Renders a view of the scene's monitor on both panels as <name>-<light|dark><suffix>.png.
void render(Monitor& monitor, MenuPage page, const QString& name, const QString& suffix, AppLanguage language,
            Qt::LayoutDirection direction) {
    const QString folder = rendersFolder();
    // A fatal assertion returns from this function only, so the calling test goes on to its next
    // language.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The snapshot is read without a check, so the scene must have finished a pass before this is
    // called.
    const Date taken = monitor.snapshot()->metrics.timestamp;
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setLayoutDirection(direction);
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        MenuView::Options options;
        options.page = page;
        options.language = language;
        // The view's clock stands still two seconds after the sample, so the age of the data is
        // the same in both pictures however long drawing takes.
        options.now = [taken] { return taken + std::chrono::seconds(2); };
        options.actions = PopoverActions{};
        // The frame is the view's parent and deletes it at the end of each turn of the loop.
        auto* view = new MenuView(monitor, options, &frame);
        // Set before show(), so the widgets are shown and laid out as usual while no window
        // appears on the screen.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        view->refresh();
        deliverPosted();
        view->adjustSize();
        // The frame has no layout of its own, so it takes the size the view settled on after the
        // refresh and the posted events.
        frame.resize(view->size());
        const QString file = folder + "/" + name + (dark ? "-dark" : "-light") + suffix + ".png";
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
        if (page == MenuPage::load) expectLinesFollow(frame, direction);
        appLabels::expectWhole(*view, file.toStdString());
    }
}

TEST(PopoverRender, TheLoadPageWithJobsTheGuardActingAndLowSpaceInThreeLanguages) {
    // The sleepers are declared first and so outlive the scene; their process ids stand in the
    // tickets and in the guard's state below.
    queueScene::Sleeper a, b, c;
    queueScene::storeTickets({queueScene::running("app", 240, a.pid()),
                              queueScene::waiting("tests", 60, b.pid(), "/work/site"),
                              queueScene::waiting("lint", 20, c.pid(), "/work/site")});
    Scene scene;
    scene.pass();
    OverloadGuard acting;
    acting.slowing = true;
    acting.slowingSince = Clock::now() - std::chrono::minutes(4);
    acting.demoted = {a.pid()};
    OverloadGuard::Paused paused;
    paused.root = b.pid();
    paused.name = "node";
    paused.pids = {b.pid()};
    // Multiplied before it is divided, in whole numbers: 3 * 2^30 / 2 is 1,610,612,736 bytes,
    // while 3 / 2 taken first would give one gb.
    paused.bytes = 3 * static_cast<std::uint64_t>(gb) / 2;
    paused.since = Clock::now() - std::chrono::minutes(2);
    acting.paused = {paused};
    // Applied after the pass, to the monitor that all three languages then draw.
    scene.monitor().applyOverloadGuard({}, acting, "vantor");
    ASSERT_TRUE(scene.monitor().overloadGuard().isActing());
    const RenderLanguage languages[] = {
        {"en", AppLanguage::en, TavrinDesignTest::english(), Qt::LeftToRight},
        {"ru", AppLanguage::ru, TavrinDesignTest::russian(), Qt::LeftToRight},
        {"he", AppLanguage::he, TavrinDesignTest::hebrew(), Qt::RightToLeft},
    };
    for (const RenderLanguage& language : languages) {
        TavrinDesignTest::DefaultLocale locale(language.locale);
        // The suffix follows the panel's name, so English gives popover-light-en.png and
        // popover-dark-en.png.
        render(scene.monitor(), MenuPage::load, "popover", QStringLiteral("-") + language.name, language.language,
               language.direction);
    }
}

TEST(PopoverRender, TheSystemPage) {
    Scene scene;
    scene.pass();
    TavrinDesignTest::DefaultLocale locale(TavrinDesignTest::russian());
    render(scene.monitor(), MenuPage::system, "popover-system", {}, AppLanguage::ru, Qt::LeftToRight);
}

}  // namespace
}  // namespace popoverRenderTest
