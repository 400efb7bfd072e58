// The updates page: one check at a time, what a report tells the self-updater, the links
// it opens (https only) and the applications it starts, the page's states, its keys, the
// automatic check it shares with the general settings, and the banner.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "Tavrin_Kelvane/Settings/GeneralPane.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "Tavrin_Kelvane/Updates/TestFlightKeyView.hpp"
#include "Tavrin_Kelvane/Updates/UpdateLinks.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Updates/TestFlight.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>

namespace updatesViewTest {
namespace {

namespace fs = std::filesystem;

// One shared value: `own` carries it and the tests compare it with what the self-updater holds, so
// a matching available() means the release passed through the report whole.
const SelfUpdate::Release release{"2.0", "20", "https://updates.test/r/2.0.tar.gz", std::string(64, 'a'), std::nullopt};

// A self-updater on a host of its own that never checks by itself.
std::unique_ptr<SelfUpdater> updater() {
    SelfUpdater::Hooks h;
    h.settings = {"updates.test", "", {}};
    // A fetch through this hook fails, so a release seen in available() cannot have been
    // downloaded here. It comes from a report or from note().
    h.fetch = [](const std::string&) -> std::string { throw SelfUpdate::Failure("offline"); };
    return std::make_unique<SelfUpdater>(std::move(h));
}

// The counts are the same whatever the updates are, and the summary test expects exactly these
// numbers: 12 checked and 3 not checked. With no updates and no failures the page goes to its
// up-to-date state.
AppUpdates::Report reportOf(std::vector<AppUpdates::Update> updates, std::vector<std::string> failed = {}) {
    AppUpdates::Report r;
    r.updates = std::move(updates);
    r.checked = 12;
    r.notChecked = 3;
    r.failed = std::move(failed);
    return r;
}

// The entry for the product itself. It carries a release and no notes link, and its row offers a
// single button, the one that installs and restarts.
const AppUpdates::Update own{"Tavrin Kelvane", "/opt/tavrin-kelvane", "1.0", "2.0", AppUpdates::Source::tavrin,
                             std::nullopt, release};
// The entry for another program: a notes link but no release, so its row offers the notes and
// opening the program instead of an install.
const AppUpdates::Update sparkle{"Editor", "/opt/editor", "3.1", "3.2", AppUpdates::Source::sparkle,
                                 "https://editor.example/notes", std::nullopt};

TEST(UpdatesModel, TwoChecksAtOnceRunOneAndTheReportTellsTheSelfUpdater) {
    auto self = updater();
    // Atomic because the check runs off the test's thread: the first run blocks on the latch while
    // check() has already returned here.
    std::atomic<int> runs{0};
    std::latch go(1);
    // One answer for each run, in order: the product has an update, then it is named among those
    // that failed, then it is in neither list. A further run would make at() throw instead of
    // repeating an answer.
    std::vector<AppUpdates::Report> answers{reportOf({own, sparkle}), reportOf({sparkle}, {"Tavrin Kelvane"}),
                                            reportOf({sparkle})};
    // The callback uses `runs`, `go` and `answers` by reference. They are declared before the
    // model and so outlive it.
    UpdatesModel model(*self, [&](const std::string&, const std::string&) {
        const int n = runs++;
        if (n == 0) go.wait();
        return answers.at(static_cast<std::size_t>(n));
    });
    model.check();
    // Asked for while the first run is held at the latch, this check is dropped rather than
    // queued. The count stays at 1 and the next check() gets the second answer.
    model.check();
    EXPECT_TRUE(model.checking());
    go.count_down();
    ASSERT_TRUE(pumpUntil([&] { return !model.checking(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(self->available(), release);
    // The product's own feed did not answer: what was known stays.
    model.check();
    ASSERT_TRUE(pumpUntil([&] { return !model.checking(); }));
    EXPECT_EQ(self->available(), release);
    // It answered and had nothing newer: cleared.
    model.check();
    ASSERT_TRUE(pumpUntil([&] { return !model.checking(); }));
    EXPECT_FALSE(self->available());
    EXPECT_EQ(runs, 3);
}

TEST(UpdateLinks, OnlyHttpsOpensAndTheEntrysExecStartsTheApp) {
    const struct {
        std::optional<std::string> link;
        bool opens;
    } cases[] = {{"https://editor.example/notes", true}, {"file:///etc/passwd", false}, {"http://editor.example/", false},
                 {"javascript:alert(1)", false},           {"https://", false},           {"ssh://host/x", false},
                 {std::nullopt, false},                    {"HTTPS://Editor.example/", true}};
    for (const auto& c : cases) EXPECT_EQ(UpdateLinks::httpsOnly(c.link).has_value(), c.opens) << c.link.value_or("none");
    // Field codes of the Exec line are taken out: "%U" standing alone leaves no argument at all,
    // "-x%fy" shrinks to "-xy", and "%%" becomes a literal percent sign.
    EXPECT_EQ(UpdateLinks::command("/opt/editor/bin/editor --new %U -x%fy 100%%"),
              (std::vector<std::string>{"/opt/editor/bin/editor", "--new", "-xy", "100%"}));

    TestFolder dir;
    fs::create_directories(dir / "apps/sub");
    // The temporary stream closes at the end of the statement, so the entry is on disk before
    // commandFor() reads it. This one is a decoy whose program lies outside the app's folder.
    std::ofstream(dir / "apps/other.desktop") << "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %f\n";
    // Placed in a subfolder to show that the search goes below the given directory. The quotes
    // keep the path one word even if the temporary folder's name has a space.
    std::ofstream(dir / "apps/sub/editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"" << (dir / "opt/editor/bin/editor").string()
        << "\" %U\n";
    EXPECT_EQ(UpdateLinks::commandFor((dir / "opt/editor").string(), {(dir / "apps").string()}),
              std::vector<std::string>{(dir / "opt/editor/bin/editor").string()});
    // "opt/edit" is a prefix of "opt/editor" as text but is not a folder above the program, so a
    // plain prefix comparison would start the wrong application.
    EXPECT_EQ(UpdateLinks::commandFor((dir / "opt/edit").string(), {(dir / "apps").string()}), std::nullopt);
}

TEST(UpdatesView, ShowsProgressRowsSummaryAndTheInstallersError) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    auto self = updater();
    std::latch go(1);
    std::vector<AppUpdates::Report> answers{reportOf({own, sparkle}, {"Old App"}), reportOf({})};
    std::atomic<int> runs{0};
    UpdatesModel model(*self, [&](const std::string&, const std::string&) {
        const int n = runs++;
        // Holds only the first run, so the page can be looked at while it is checking with no
        // report yet.
        if (n == 0) go.wait();
        return answers.at(static_cast<std::size_t>(n));
    });
    int closed = 0;
    UpdatesView view(model, [&] { ++closed; });
    model.check();
    // isVisibleTo() asks whether the widget would show if the page did, which lets the test read
    // states without showing the page.
    EXPECT_TRUE(view.progressLine()->isVisibleTo(&view));
    // The check's line turns a spinner beside its text; the button line has none yet.
    const Spinner* checking = view.progressLine()->findChild<Spinner*>();
    ASSERT_NE(checking, nullptr);
    const int from = checking->angle();
    // The angle changes only as the event loop runs, so the test pumps until it differs from the
    // first reading instead of expecting a certain value.
    EXPECT_TRUE(pumpUntil([&] { return checking->angle() != from; }));
    EXPECT_FALSE(view.busyIndicator()->isVisibleTo(&view));
    EXPECT_FALSE(view.againButton()->isEnabled());
    go.count_down();
    ASSERT_TRUE(pumpUntil([&] { return !model.checking(); }));
    EXPECT_FALSE(view.progressLine()->isVisibleTo(&view));
    EXPECT_TRUE(view.rows()->isVisibleTo(&view));
    // Each row starts with its app's icon.
    for (const char* path : {"/opt/tavrin-kelvane", "/opt/editor"}) {
        // Rows are looked up by the application's path, not by its name.
        const QLabel* icon = view.rowIcon(QString::fromUtf8(path));
        ASSERT_NE(icon, nullptr) << path;
        EXPECT_FALSE(icon->pixmap().isNull()) << path;
        EXPECT_EQ(icon->size(), QSize(24, 24)) << path;
    }
    // 12 and 3 come from reportOf(). The second line names the programs in the report's failed
    // list.
    EXPECT_EQ(view.summaryLines(), (QStringList{"Проверено программ: 12. Обновляются по-своему и не проверялись: 3.",
                                                "Не ответили: Old App"}));
    QStringList ownButtons;
    for (QPushButton* b : view.rowButtons("/opt/tavrin-kelvane")) ownButtons << b->text();
    EXPECT_EQ(ownButtons, QStringList{"Установить и перезапустить"});
    QStringList editorButtons;
    for (QPushButton* b : view.rowButtons("/opt/editor")) editorButtons << b->text();
    EXPECT_EQ(editorButtons, (QStringList{"Что нового", "Открыть программу"}));
    // An install from a copy that is not the installed one: the error under the report.
    view.rowButtons("/opt/tavrin-kelvane").front()->click();
    EXPECT_TRUE(view.errorLine()->isVisibleTo(&view));
    EXPECT_EQ(view.errorLine()->text(), SelfUpdater::notInstalledText());
    // A single click turns the check off, so the box was ticked to begin with, and the change
    // reaches the self-updater at once.
    view.autoCheck()->box()->click();
    EXPECT_FALSE(self->autoCheck());
    view.doneButton()->click();
    EXPECT_EQ(closed, 1);
    view.againButton()->click();
    // This run does not wait at the latch, so the indicator is read before the event loop is
    // pumped for its result. With a report already on the page, progress shows here rather than in
    // the progress line.
    EXPECT_TRUE(view.busyIndicator()->isVisibleTo(&view)) << "a new check beside the report";
    ASSERT_TRUE(pumpUntil([&] { return !model.checking(); }));
    EXPECT_FALSE(view.busyIndicator()->isVisibleTo(&view));
    EXPECT_TRUE(view.upToDate()->isVisibleTo(&view));
    EXPECT_EQ(view.upToDate()->text(), QStringLiteral("Все проверенные программы обновлены"));
    ASSERT_TRUE(view.upToDateSymbol());
    EXPECT_TRUE(view.upToDateSymbol()->isVisibleTo(&view));
    EXPECT_EQ(view.upToDateSymbol()->name(), "checkmark.circle.fill");
    EXPECT_EQ(view.upToDateSymbol()->tint(), Tint::green);
}

// Return presses "Готово" wherever the focus is on the page: on a control that does not
// take Return itself, and on the page's background once the owner clicked it, away from
// the window's sidebar.
TEST(UpdatesView, ReturnPressesDoneWhereverTheFocusIsOnThePage) {
    auto self = updater();
    UpdatesModel model(*self, [](const std::string&, const std::string&) { return reportOf({sparkle}); });
    int closed = 0;
    // Declared after the model and the counter, so the window and the page it owns are destroyed
    // before what the page refers to.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Обзор"), &window);
    layout->addWidget(sidebar);
    auto* view = new UpdatesView(model, [&] { ++closed; }, &window);
    layout->addWidget(view);
    // Lets show() lay out and prepare the widgets without putting a window on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    const struct {
        const char* where;
        std::function<void()> focus;
        Qt::Key key;
    } cases[] = {
        {"the page's background", [&] { QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(4, 4)); }, Qt::Key_Return},
        {"Проверить снова", [&] { view->againButton()->setFocus(); }, Qt::Key_Return},
        {"the automatic check", [&] { view->autoCheck()->box()->setFocus(); }, Qt::Key_Enter},
        {"Готово", [&] { view->doneButton()->setFocus(); }, Qt::Key_Return},
    };
    for (const auto& c : cases) {
        // Focus starts outside the page for each case, so a case whose action failed to move it
        // stops at the assertion below.
        sidebar->setFocus();
        c.focus();
        // The window's own record of its focused child, which does not depend on the window being
        // active on the desktop.
        QWidget* focused = window.focusWidget();
        ASSERT_TRUE(focused == view || view->isAncestorOf(focused)) << c.where;
        const int before = closed;
        QTest::keyClick(focused, c.key);
        // Exactly one more: on the "Готово" button, a press handled by both the button and the
        // page would count twice.
        EXPECT_EQ(closed, before + 1) << c.where;
    }
}

// The one automatic check, on the updates page and in the general settings: a change on
// either, or to the stored key by another program, shows on both, so the first click on
// either always flips it.
TEST(UpdatesView, TheAutomaticCheckShowsTheSameOnThePageAndInTheGeneralPane) {
    Monitor::Options options = quietMonitor();
    options.selfUpdater = [] { return updater(); };
    Monitor monitor(std::move(options));
    // Built on the monitor's self-updater, the same one the general pane works with. A separate
    // one would leave the two boxes with only the stored key in common.
    UpdatesModel model(monitor.selfUpdater(), [](const std::string&, const std::string&) { return reportOf({}); });
    UpdatesView view(model, {});
    GeneralPane pane(monitor);
    QCheckBox* page = view.autoCheck()->box();
    QCheckBox* general = pane.updatesToggle()->check()->box();
    // Writes the key through a handle of its own, past both boxes and the self-updater, as another
    // program would.
    const auto store = [](bool on) { UserDefaults::open(QueueGuardSettings::suite)->set("autoCheckUpdates", on); };
    // The order matters, since a click flips whatever its box shows. After the pane unticks the
    // setting, a page box still showing a tick would be cleared by its click, and the second case
    // would end off instead of on.
    const struct {
        const char* change;
        std::function<void()> make;
        bool on;
    } cases[] = {
        {"unticked in the general pane", [&] { general->click(); }, false},
        {"ticked on the page", [&] { page->click(); }, true},
        {"unticked on the page", [&] { page->click(); }, false},
        {"ticked in the general pane", [&] { general->click(); }, true},
        {"stored off elsewhere", [&] { store(false); }, false},
        {"stored on elsewhere", [&] { store(true); }, true},
    };
    for (const auto& c : cases) {
        c.make();
        // Pumped rather than read at once, because a change made outside a box may reach it only
        // through the event loop.
        EXPECT_TRUE(pumpUntil([&] { return page->isChecked() == c.on && general->isChecked() == c.on; })) << c.change;
        EXPECT_EQ(monitor.selfUpdater().autoCheck(), c.on) << c.change;
    }
    monitor.willTerminate();
}

TEST(TestFlightKeyView, SavesTrimmedIdsAndRemovesThemAskingForACheckEachTime) {
    int rechecks = 0;
    TestFlightKeyView form([&] { ++rechecks; });
    EXPECT_EQ(form.state()->text(), QStringLiteral("Ключ не задан: программы из TestFlight показываются без проверки."));
    EXPECT_FALSE(form.saveButton()->isEnabled());
    form.keyField()->setText(QStringLiteral(" ABC123\t"));
    // One id is not enough: saving is enabled only once the issuer is filled in as well.
    EXPECT_FALSE(form.saveButton()->isEnabled());
    form.issuerField()->setText(QStringLiteral("issuer-1"));
    ASSERT_TRUE(form.saveButton()->isEnabled());
    form.saveButton()->click();
    ASSERT_TRUE(TestFlight::loadKey());
    // Trimming applies to what is stored. The field keeps the space and the tab as they were
    // typed.
    EXPECT_EQ(TestFlight::loadKey()->keyID, "ABC123");
    EXPECT_EQ(form.keyField()->text(), QStringLiteral(" ABC123\t"));
    // The ids are saved even though no readable key file is found. The form then says so, and the
    // key can still be removed.
    EXPECT_TRUE(form.state()->text().startsWith(QStringLiteral("Нет файла ключа или он не читается: ")));
    EXPECT_FALSE(form.removeButton()->isHidden());
    form.removeButton()->click();
    EXPECT_FALSE(TestFlight::loadKey());
    EXPECT_TRUE(form.keyField()->text().isEmpty());
    // One for saving and one for removing; typing into the fields asks for none.
    EXPECT_EQ(rechecks, 2);
}

TEST(UpdatesView, RendersEachStateAndTheBanner) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    auto self = updater();
    const struct {
        const char* name;
        std::optional<AppUpdates::Report> report;
        bool error;
    } states[] = {{"updates", reportOf({own, sparkle}, {"Old App"}), false},
                  {"updates-current", reportOf({}), false},
                  {"updates-error", reportOf({own}), true},
                  {"updates-checking", std::nullopt, false}};
    for (const auto& s : states) {
        // With a report the count is 0 and wait() returns at once. Without one it is 1, which
        // keeps the check running while the page is drawn.
        std::latch never(s.report ? 0 : 1);
        std::optional<AppUpdates::Report> answer = s.report;
        auto model = std::make_unique<UpdatesModel>(*self, [&](const std::string&, const std::string&) {
            never.wait();
            return answer.value_or(AppUpdates::Report{});
        });
        model->check();
        if (s.report) {
            ASSERT_TRUE(pumpUntil([&] { return !model->checking(); }));
        }
        // The self-updater is shared by the states, so this comes after the two that are drawn
        // before any install was tried.
        if (s.error) self->install();  // not the installed copy: the error line
        renderViewIn(s.name, "", Qt::LeftToRight, 520, [&](QWidget& frame) -> QWidget* {
            return new UpdatesView(*model, {}, &frame);
        });
        // Lets the held check finish before the model goes. Otherwise its run would still be
        // waiting on a latch that ends with this pass of the loop.
        if (!s.report) never.count_down();
        model.reset();
    }
    // Hands over the release directly, with no report involved, since the banner is built on the
    // self-updater alone.
    self->note(release);
    renderViewIn("update-banner", "", Qt::LeftToRight, 300,
                 [&](QWidget& frame) -> QWidget* { return new UpdateBanner(*self, {}, &frame); });
}

}  // namespace
}  // namespace updatesViewTest
