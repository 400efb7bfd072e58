// The settings-window, main-window and tour pictures: every page in the catalogue's order,
// at the sizes the documentation expects, with the remembered pane and section put back as
// they were, the network trail shown in its three modes and paired Macs whose links never
// come up.

#include "RenderFixture.hpp"

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"

#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Macs/MyMacsView.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/ActionLog/ActivityView.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/Render/DemoActions.hpp"
#include "Tavrin_Kelvane/Render/DemoMacs.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/OffscreenPlatformNotes.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace windowPagesTest {
namespace {

std::vector<std::string> groupPages() {
    std::vector<std::string> files;
    for (const Render::Page& page : Render::catalogue())
        if (page.build == &Render::windowPages) files.emplace_back(page.file);
    return files;
}

// Runs every page of the group; the trail's modes as each network-trail page found them.
std::vector<std::pair<std::string, bool>> runGroup(RenderFixture& f) {
    std::vector<std::pair<std::string, bool>> trail;
    for (const std::string& file : groupPages()) {
        EXPECT_EQ(Render::windowPages(*f.run, file), Render::Outcome::drawn) << file;
        if (file.starts_with("main-nettrail"))
            trail.emplace_back(file, f.monitor->netTrail().settings().enabled);
    }
    return trail;
}

TEST(WindowPages, EveryPageAtItsSizeWithThePaneAndSectionPutBack) {
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        // As the run does: the views are made in the pictures' appearance.
        QApplication::setPalette(TavrinDesign::paletteOf(f.run->appearance()));
        // One key the owner had, one they never had.
        f.run->defaults().set("settingsPane", std::string("notifications"));
        f.run->defaults().remove("mainSection");
        const std::vector<std::pair<std::string, bool>> trail = runGroup(f);
        ASSERT_EQ(groupPages().size(), 20u);
        for (const std::string& file : groupPages()) EXPECT_TRUE(f.run->wrote(file)) << file;

        // The main window's content: the frame plus two units above and below.
        for (const char* file : {"main-overview.png", "main-queue.png", "main-nettrail.png", "main-macs.png"})
            EXPECT_EQ(f.image(file).size(), QSize(1180, 784)) << file;
        // The framed window: the title strip over the whole window, its toolbar over a content
        // as high as the section pictures' (the window's 780), so the overview needs no scrolling.
        for (const char* file : {"main-window.png", "main-window-cleanup.png"}) {
            const QSize framed = f.image(file).size();
            EXPECT_EQ(framed.width(), 1180) << file;
            EXPECT_GT(framed.height(), 808 + 20) << file;  // 28 of title, a toolbar of more than 20
            EXPECT_LT(framed.height(), 808 + 80) << file;
        }
        EXPECT_EQ(f.image("activity.png").size(), QSize(700, 424));
        EXPECT_EQ(f.image("terminal-hub.png").size(), QSize(700, 424));
        EXPECT_EQ(f.image("palette.png").size(), QSize(560, 384));
        for (const char* file : {"tour-1.png", "tour-2.png", "tour-3.png"}) EXPECT_EQ(f.image(file).width(), 460) << file;
        // The tour's second step shows the AI controls: no lower than the first.
        EXPECT_GE(f.image("tour-2.png").height(), f.image("tour-1.png").height());
        // The settings windows are at least the pane's width; the terminal pane's is wider.
        EXPECT_GE(f.image("settings-window-general.png").width(), 680);
        EXPECT_GT(f.image("settings-window-terminal.png").width(), f.image("settings-window-general.png").width());
        // The title strip in the appearance's window colour, 5 % darker.
        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        EXPECT_EQ(f.image("settings-window-ai.png").pixelColor(2, 2).rgb(), window.darker(105).rgb());
        EXPECT_EQ(f.image("main-overview.png").pixelColor(600, 0).rgb(), window.rgb());

        // The three network-trail pages differ by the trail's mode only.
        EXPECT_EQ(trail, (std::vector<std::pair<std::string, bool>>{
                             {"main-nettrail-off.png", false}, {"main-nettrail-learning.png", true}, {"main-nettrail.png", true}}));
        EXPECT_NE(f.image("main-nettrail-off.png"), f.image("main-nettrail-learning.png"));
        EXPECT_NE(f.image("main-nettrail-learning.png"), f.image("main-nettrail.png"));
        EXPECT_TRUE(f.monitor->netTrail().previewing());

        EXPECT_EQ(f.run->defaults().text("settingsPane"), "notifications");
        EXPECT_FALSE(f.run->defaults().object("mainSection"));
        // The run's own terminal services went with the settings window.
        EXPECT_EQ(TerminalServices::shared(), nullptr);

        const QString folder = rendersFolder();
        for (const char* page : {"settings-window-ai", "main-window", "main-macs", "main-nettrail", "palette", "tour-2"}) {
            const QString into = folder + "/render-" + page + (dark ? "-dark.png" : "-light.png");
            QFile::remove(into);
            EXPECT_TRUE(QFile::copy(QString::fromStdString(f.file(std::string(page) + ".png").string()), into)) << page;
        }
    }
    QApplication::setPalette(before);
}

TEST(WindowPages, TheDemonstrationMacsShowWithoutALinkComingUp) {
    RenderFixture f;
    std::unique_ptr<MyMacs> macs = Render::demoMacs(f.run->reference());
    ASSERT_EQ(macs->peers().size(), 3u);
    {
        MyMacsView view(*f.monitor, *macs);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        pumpQueued();
        EXPECT_EQ(macs->watching(), 1);
        const QStringList picker = view.pickerTexts();
        for (const char* name : {"Mac Studio", "MacBook Air", "Mac mini"}) EXPECT_TRUE(picker.contains(name)) << name;
        // Watched, the links would be searching; these keep the states they were given.
        EXPECT_EQ(macs->peers()[0]->state(), Remote::MacPeer::State::of(Remote::MacPeer::State::Kind::connected));
        EXPECT_TRUE(macs->peers()[1]->viaRelay());
        EXPECT_EQ(macs->peers()[2]->state().kind, Remote::MacPeer::State::Kind::failed);
        EXPECT_EQ(macs->peers()[0]->status()->macName, "Mac Studio");
    }
    // Nothing of the demonstration list is kept in the settings.
    EXPECT_FALSE(f.run->defaults().object(MyMacs::key));
}

TEST(WindowPages, TheDemonstrationEventsAreListedNewestFirstFromAFolderThatGoesWithTheLog) {
    RenderFixture f;
    TestFolder parent;
    std::filesystem::path folder;
    {
        const Render::DemoActionLog log(parent.path(), f.run->reference());
        folder = log.file().parent_path();
        EXPECT_EQ(folder.parent_path(), parent.path());
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
        ActivityView::Options options;
        options.log = log.file();
        options.now = [at = f.run->reference()] { return at; };
        ActivityView view(*f.monitor, options);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        ASSERT_TRUE(pumpUntil([&] { return view.lines().size() == 8; }));
        EXPECT_NE(view.lines().front().find("Закрыто принудительно: Docker Desktop"), std::string::npos)
            << view.lines().front();
        EXPECT_NE(view.lines().back().find("Очищено: Кэши Xcode"), std::string::npos) << view.lines().back();
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

QStringList heard;
void record(QtMsgType, const QMessageLogContext&, const QString& message) { heard.push_back(message); }

TEST(OffscreenPlatformNotes, OnlyThePlatformsNotesAreKeptBackAndOnlyWhileItLives) {
    heard.clear();
    const QtMessageHandler before = qInstallMessageHandler(record);
    {
        const Render::OffscreenPlatformNotes quiet;
        qWarning("This plugin does not support propagateSizeHints()");
        qWarning("something else");
    }
    qWarning("This plugin does not support propagateSizeHints()");
    qInstallMessageHandler(before);
    EXPECT_EQ(heard, (QStringList{"something else", "This plugin does not support propagateSizeHints()"}));
}

// The run's samples were taken a minute before the overview's pictures: each takes one of
// its own, so its note says "updated" a moment ago, never "out of date".
TEST(WindowPages, TheOverviewIsDrawnFromAFreshSample) {
    bool old = true;
    RenderFixture f(false, [&old] {
        VantorSnapshot snapshot = cardFixtures::desktop();
        snapshot.metrics.timestamp = Clock::now() - std::chrono::seconds(old ? 60 : 0);
        return snapshot;
    });
    ASSERT_GT(Clock::secondsBetween(f.monitor->snapshot()->metrics.timestamp, Clock::now()), 30);
    old = false;
    const auto fresh = [&f] {
        return Clock::secondsBetween(f.monitor->snapshot()->metrics.timestamp, Clock::now()) <= 30;
    };
    ASSERT_EQ(Render::windowPages(*f.run, "main-window.png"), Render::Outcome::drawn);
    EXPECT_TRUE(fresh());
    const MainWindow* framed = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<MainWindow*>(w)) framed = window;
    ASSERT_NE(framed, nullptr);
    const TavrinDesign::TavrinFreshness* note = nullptr;
    for (QWidget* w : framed->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<TavrinDesign::TavrinFreshness*>(w)) note = found;
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isStale());

    // A minute again since the last sample: the section's picture samples anew as well.
    old = true;
    f.monitor->sampleForRender(1);
    old = false;
    ASSERT_FALSE(fresh());
    ASSERT_EQ(Render::windowPages(*f.run, "main-overview.png"), Render::Outcome::drawn);
    EXPECT_TRUE(fresh());
    EXPECT_TRUE(f.run->wrote("main-overview.png"));
}

TEST(WindowPages, AnUnknownPageIsNotBuilt) {
    RenderFixture f;
    EXPECT_EQ(Render::windowPages(*f.run, "main-disk.png"), Render::Outcome::notBuilt);
}

}  // namespace
}  // namespace windowPagesTest
