// The popover's states that a busy machine alone does not show, each rendered on a light
// and a dark panel and in Hebrew (right to left) into build/tests/renders/:
// popover-<state>-<light|dark>[-he].png. The banner of an app that ignored its quit, the
// page before the first sample, the volumes unfolded, the folders moved to a disk that is
// away, and the programs page with its header and footer.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "PopoverScene.hpp"
#include "TestApps.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Popover/IgnoredQuitBanner.hpp"
#include "Tavrin_Kelvane/Popover/LoadNotices.hpp"
#include "Tavrin_Kelvane/Popover/LoadPage.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Popover/PopoverFooter.hpp"
#include "Tavrin_Kelvane/Popover/ResourceBlock.hpp"
#include "Tavrin_Kelvane/Popover/RowButton.hpp"
#include "Tavrin_Kelvane/Popover/SubPageHeader.hpp"
#include "Tavrin_Kelvane/Popover/VolumeRow.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace popoverStatesRenderTest {
namespace {

using namespace popoverScene;

// Draws a view of `monitor` on both panels, in Russian left to right and in Hebrew right
// to left, as popover-<state>-<light|dark>[-he].png; `check` sees each view before it
// is drawn (and may act on it, as a click does).
void render(Monitor& monitor, const QString& state, MenuPage page, const std::function<void(MenuView&)>& check) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const Date taken = monitor.snapshot() ? monitor.snapshot()->metrics.timestamp : Clock::now();
    const struct {
        const char* suffix;
        AppLanguage language;
        QLocale locale;
        Qt::LayoutDirection direction;
    } languages[] = {{"", AppLanguage::ru, TavrinDesignTest::russian(), Qt::LeftToRight},
                     {"-he", AppLanguage::he, TavrinDesignTest::hebrew(), Qt::RightToLeft}};
    for (const auto& language : languages) {
        TavrinDesignTest::DefaultLocale locale(language.locale);
        for (const bool dark : {false, true}) {
            QWidget frame;
            frame.setLayoutDirection(language.direction);
            frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
            frame.setAutoFillBackground(true);
            MenuView::Options options;
            options.page = page;
            options.language = language.language;
            options.now = [taken] { return taken + std::chrono::seconds(2); };
            options.actions = PopoverActions{};
            auto* view = new MenuView(monitor, options, &frame);
            frame.setAttribute(Qt::WA_DontShowOnScreen);
            frame.show();
            view->refresh();
            if (check) check(*view);
            view->adjustSize();
            frame.resize(view->size());
            EXPECT_EQ(cutTexts(*view), QStringList()) << state.toStdString() << language.suffix;
            const QString file = folder + "/popover-" + state + (dark ? "-dark" : "-light") + language.suffix + ".png";
            EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
        }
    }
}

TEST(PopoverStatesRender, TheBannerOfAnAppThatIgnoredItsQuit) {
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    // The monitor's clock runs ahead when the test says: the app's six seconds pass at once.
    auto ahead = std::make_shared<std::atomic<double>>(0);
    Scene scene([ahead](Monitor::Options& o) {
        o.now = [ahead] {
            return Clock::now() + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(ahead->load()));
        };
    });
    scene.pass();
    scene.monitor().quits().watchQuit(
        {stubborn.name(), stubborn.root(), stubborn.id(), stubborn.pid(), stubborn.startTicks(), ""});
    *ahead = 6;
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor().ignoredQuit().has_value(); }));
    render(scene.monitor(), "ignoredquit", MenuPage::load, [](MenuView& view) {
        IgnoredQuitBanner* banner = view.loadPage()->ignoredQuitBanner();
        ASSERT_FALSE(banner->isHidden());
        EXPECT_EQ(banner->title(), QStringLiteral("Stubborn не закрылась"));
        EXPECT_FALSE(banner->forceButton()->isHidden());
        EXPECT_FALSE(banner->keepButton()->isHidden());
    });
    EXPECT_TRUE(stubborn.running());  // drawing the banner acts on nothing
}

TEST(PopoverStatesRender, ThePageBeforeTheFirstSample) {
    Monitor::Options o = quietMonitor();
    o.sample = []() -> VantorSnapshot { throw std::runtime_error("no sample yet"); };
    Monitor monitor(std::move(o));
    render(monitor, "waiting", MenuPage::load, [](MenuView& view) {
        EXPECT_FALSE(view.busyBar()->isHidden());
        EXPECT_TRUE(view.loadPage()->isHidden());
        EXPECT_FALSE(view.footer()->openButton()->isHidden());
        EXPECT_FALSE(view.footer()->quitButton()->isHidden());
    });
    monitor.willTerminate();
}

TEST(PopoverStatesRender, TheVolumesUnfolded) {
    Scene scene;
    scene.change([](VantorSnapshot& s) {
        s.metrics.volumes.push_back({"/media/owner/Photos", "Photos", 1000 * gb, 31 * gb});
    });
    render(scene.monitor(), "disks", MenuPage::load, [](MenuView& view) {
        ResourceBlock* block = view.loadPage()->resources();
        block->diskButton()->click();
        ASSERT_TRUE(view.disksOpen());
        EXPECT_FALSE(block->volumeList()->isHidden());
        ASSERT_EQ(block->volumeRows().size(), 2u);  // never the boot volume
        EXPECT_EQ(block->volumeRows().at("/media/owner/Archive")->usage(),
                  QStringLiteral("800.0 ГБ из 2.0 ТБ · свободно 1.2 ТБ"));
    });
}

TEST(PopoverStatesRender, TheFoldersMovedToADiskThatIsAway) {
    // Two folders on a disk that is not connected (their place on it does not exist).
    const std::filesystem::path home = std::filesystem::path(Relocation::home());
    std::vector<Relocation::Record> records;
    for (const char* name : {"DerivedData", "npm cache"}) {
        Relocation::Record r;
        r.id = name;
        r.title = name;
        r.source = (home / ".moved-away" / name).string();
        r.destination = std::string("/nonexistent-tavrin-disk/Tank/") + name;
        r.volumeName = "Tank";
        r.bytes = 12 * gb;
        r.date = Clock::now();
        records.push_back(r);
    }
    Relocation::saveRecords(records);
    Scene scene;
    scene.pass();
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor().movedAway().size() == 2; }));
    render(scene.monitor(), "moved", MenuPage::load, [](MenuView& view) {
        const std::vector<RowButton*>& rows = view.loadPage()->notices()->movedRows();
        ASSERT_EQ(rows.size(), 1u);  // one row per disk
        EXPECT_FALSE(rows.front()->isHidden());
    });
    Relocation::saveRecords({});
}

TEST(PopoverStatesRender, TheProgramsPageWithItsHeaderAndFooter) {
    Scene scene;
    scene.pass();
    render(scene.monitor(), "programs", MenuPage::apps, [](MenuView& view) {
        EXPECT_FALSE(view.appsPage()->isHidden());
        EXPECT_TRUE(view.loadPage()->isHidden());
        const QList<SubPageHeader*> headers = view.appsPage()->findChildren<SubPageHeader*>();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_FALSE(headers.front()->backButton()->isHidden());
        EXPECT_FALSE(view.footer()->isHidden());
        EXPECT_FALSE(view.footer()->quitButton()->isHidden());
    });
}

}  // namespace
}  // namespace popoverStatesRenderTest
