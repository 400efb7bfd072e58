// The cleanup window: agents' proposals brought to it with "Tink", its fit to the screen
// until the owner resizes it, and a run on a real cache of a scratch home that empties
// it and answers the proposal in the store.

#include "../QuietMonitor.hpp"
#include "CleanupFixture.hpp"
#include "TestFolder.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupSection.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupWindowController.hpp"
#include "Tavrin_Kelvane/Monitor/RequestWindows.hpp"
#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "Tavrin_Kelvane/Windows/WindowFitter.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupRun.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace cleanupWindowTest {
namespace {

struct RecordingSink : SoundSink {
    std::vector<std::string> played;
    void play(std::string_view name) override { played.emplace_back(name); }
};

CleanupSuggestion filed(const std::string& reason, Date created) {
    CleanupSuggestion s = CleanupSuggestion::make(reason, {"npm"});
    s.created = created;
    VantorStore::addCleanup(s);
    return s;
}

TEST(CleanupWindow, TheOldestLiveProposalIsShownWithTinkUnlessTheOwnerIsAnsweringOne) {
    CleanupFixture fixture;
    CleanupWindowController window(fixture.backend());
    auto sounds = std::make_shared<RecordingSink>();
    std::vector<std::string> seam;
    AgentRequests requests([&](std::string_view call) { seam.emplace_back(call); });
    requests.setCleanupWindow(requestWindow(window, sounds));
    const Date now = Clock::now();

    const CleanupSuggestion first = filed("first", now - std::chrono::seconds(20));
    requests.checkCleanupRequests(now);
    ASSERT_TRUE(window.visible());
    EXPECT_EQ(window.model().suggestion()->id, first.id);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"Tink"});

    // Open on that very proposal: nothing.
    requests.checkCleanupRequests(now);
    EXPECT_EQ(sounds->played.size(), 1u);

    // Closed: the first is answered, the next one shows.
    window.window()->close();
    const CleanupSuggestion second = filed("second", now - std::chrono::seconds(10));
    requests.checkCleanupRequests(now);
    EXPECT_EQ(window.model().suggestion()->id, second.id);
    EXPECT_EQ(sounds->played.size(), 2u);

    // An older one arrives while the owner answers the second: it waits.
    const CleanupSuggestion older = filed("older", now - std::chrono::seconds(15));
    requests.checkCleanupRequests(now);
    EXPECT_EQ(window.model().suggestion()->id, second.id);
    EXPECT_EQ(sounds->played.size(), 2u);

    window.window()->close();
    requests.checkCleanupRequests(now);
    EXPECT_EQ(window.model().suggestion()->id, older.id);
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"Tink", "Tink", "Tink"}));
    EXPECT_TRUE(seam.empty());
    window.setTerminating(true);
    ASSERT_TRUE(settled(window.model()));
}

TEST(CleanupWindow, FitsItsContentUnderTheScreenUntilTheOwnerResizesIt) {
    CleanupFixture fixture;
    std::vector<Cleanup::Item> items;
    for (int i = 0; i < 40; ++i) items.push_back(cleanupItem("item" + std::to_string(i), 100'000'000));
    fixture.setItems(items);
    CleanupWindowController window(fixture.backend());
    window.show(std::nullopt);
    ASSERT_TRUE(settled(window.model()));
    QWidget* shown = window.window();
    const int usable = QGuiApplication::primaryScreen()->availableGeometry().height();
    ASSERT_GT(shown->sizeHint().height(), usable);
    EXPECT_EQ(shown->height(), usable - WindowFitter::screenMargin);
    EXPECT_GE(shown->width(), 480);
    // Centred on the screen.
    EXPECT_LE(std::abs(shown->frameGeometry().center().x() -
                       QGuiApplication::primaryScreen()->availableGeometry().center().x()), 2);

    // Ticking an item in the scrolled list leaves the list where it was.
    auto list = [&]() -> QScrollArea* {
        for (QScrollArea* a : shown->findChildren<QScrollArea*>())
            if (a->isVisibleTo(shown)) return a;
        return nullptr;
    };
    // The view lays its rows out after the model's last change reaches it.
    ASSERT_TRUE(pumpUntil([&] { return list() && list()->verticalScrollBar()->maximum() > 200; }));
    list()->verticalScrollBar()->setValue(200);
    QScrollArea* before = list();
    window.model().setSelected("item30", true);
    ASSERT_NE(list(), before);  // the list was made anew
    ASSERT_TRUE(pumpUntil([&] { return list() && list()->verticalScrollBar()->value() == 200; }));

    // A short list shrinks it again.
    fixture.setItems({items.front()});
    window.show(std::nullopt);
    ASSERT_TRUE(settled(window.model()));
    EXPECT_LT(shown->height(), usable - WindowFitter::screenMargin);
    EXPECT_GE(shown->height(), 220);

    // Resized by the owner: kept from then on.
    shown->resize(700, 400);
    fixture.setItems(items);
    window.show(std::nullopt);
    ASSERT_TRUE(settled(window.model()));
    EXPECT_EQ(shown->size(), QSize(700, 400));
    window.setTerminating(true);
}

// A real preview and run, in a home of the test's own: the npm cache there is emptied and
// the proposal filed as answered with what was cleaned.
TEST(CleanupWindow, ARunOnARealCacheEmptiesItAndAnswersTheProposal) {
    TestFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() / ".cache").c_str(), 1);
    const std::filesystem::path cache = home.path() / ".npm" / "_cacache";
    std::filesystem::create_directories(cache / "content");
    {
        std::ofstream blob(cache / "content" / "blob", std::ios::binary);
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 24; ++i) blob << chunk;
    }
    const CleanupSuggestion asked = CleanupSuggestion::make("room for node_modules", {"npm-cache"});
    VantorStore::addCleanup(asked);

    // The preview and the run read a process table of no processes: an npm the owner runs
    // beside the test would hold the cache back.
    ProcessTable::Source noProcesses;
    noProcesses.procRoot = home.path() / "no-proc";
    std::filesystem::create_directories(noProcesses.procRoot);
    CleanupModel::Backend backend;
    backend.preview = [noProcesses](bool userFolders) {
        return Cleanup::preview(VantorConfig::load(), CleanupModel::measureTimeout, userFolders, noProcesses);
    };
    backend.run = [noProcesses](const std::vector<std::string>& ids, const std::string& detail) {
        return Cleanup::run(ids, "owner", detail, VantorConfig::load(), true, true, noProcesses);
    };
    CleanupWindowController window(backend);
    window.show(asked);
    ASSERT_TRUE(settled(window.model(), 120));
    ASSERT_TRUE(window.model().selected().contains("npm-cache"));
    window.model().cleanSelected();
    ASSERT_TRUE(pumpUntil([&] { return window.model().result() && !window.model().measuring(); }, 120));

    EXPECT_TRUE(std::filesystem::is_empty(cache));
    const std::optional<CleanupSuggestion> answered = VantorStore::cleanup(asked.id);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, "answered");
    EXPECT_EQ(answered->cleaned, std::vector<std::string>{"npm-cache"});
    EXPECT_EQ(answered->freedBytes, window.model().result()->freedBytes);
    EXPECT_TRUE(answered->answeredAt);
    bool logged = false;
    for (const VantorStore::Action& a : VantorStore::recentActions(20))
        logged |= a.kind == "cleanup" && a.actor == "owner" && a.detail.ends_with("по просьбе ИИ: room for node_modules");
    EXPECT_TRUE(logged);
    window.setTerminating(true);
}

// The main window's cleanup section shows the cleanup view over a model of its own,
// measured the first time the section opens and kept while the owner visits another
// section; "Готово" goes back to the overview.
TEST(CleanupWindow, TheMainWindowsCleanupSectionShowsTheView) {
    TestFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    Monitor monitor(quietMonitor());
    MainWindow::show(monitor, MainSection::cleanup);
    MainWindow* window = MainWindow::existing();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->section(), MainSection::cleanup);
    auto* section = dynamic_cast<CleanupSection*>(window->content());
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->findChild<CleanupView*>());
    EXPECT_NE(&section->model(), &monitor.cleanup().model());
    ASSERT_TRUE(settled(section->model(), 120));
    CleanupModel* measured = &section->model();

    MainWindow::show(monitor, MainSection::activity);
    MainWindow::show(monitor, MainSection::cleanup);
    section = dynamic_cast<CleanupSection*>(window->content());
    ASSERT_TRUE(section);
    EXPECT_EQ(&section->model(), measured);
    EXPECT_FALSE(section->model().measuring());

    QPushButton* done = nullptr;
    for (QPushButton* button : section->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Готово")) done = button;
    ASSERT_TRUE(done);
    done->click();
    EXPECT_TRUE(pumpUntil([&] { return window->section() == MainSection::overview; }));
    EXPECT_TRUE(window->isVisible());
    window->close();
    monitor.willTerminate();
}

}  // namespace
}  // namespace cleanupWindowTest
