/*
 * Drives the uninstaller's widgets by clicks and typed text and reads back the model, the labels
 * and the files on disk. Apart from the last test, a model is filled through preview() with chosen
 * apps and leftovers, and a view is built on it. Asked takes the place of the confirmation
 * dialogs: it notes which name was asked about and returns an answer set beforehand. A removal
 * goes on after the click returns, so its test pumps the event loop before looking at the files.
 * The last test goes through Monitor and MainWindow instead, to see which model belongs to which
 * window.
 */
#include "Tavrin_Kelvane/WidgetInput.hpp"
#include "UninstallScene.hpp"

#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallAppList.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallDetails.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallSection.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace uninstallViewTest {
namespace {

namespace fs = std::filesystem;
using namespace uninstallScene;

// The answers start as false, meaning cancel, and are read at the moment a hook is called, so a
// test can change its mind between two clicks on the same view.
struct Asked {
    std::vector<std::string> deletes, forces;
    bool confirmDelete = false, confirmForce = false;

    // The hooks capture `this`: the Asked must stay where it is and outlive the view that holds
    // them, which is why the tests declare it first.
    UninstallWidgets::Hooks hooks() {
        UninstallWidgets::Hooks h;
        h.confirmDelete = [this](const std::string& name, AppLanguage) {
            deletes.push_back(name);
            return confirmDelete;
        };
        h.confirmForceQuit = [this](const std::string& name) {
            forces.push_back(name);
            return confirmForce;
        };
        return h;
    }
};

// The path is the scene's real file, so a removal has something to delete and the test something
// to check. The size is merely stated, not measured.
Uninstall::App toolOf(const Scene& s, bool running) {
    Uninstall::App tool;
    tool.path = s.app;
    tool.name = "Tool";
    tool.bytes = 1048576;
    tool.running = running;
    return tool;
}

TEST(UninstallView, PermanentDeletionAsksFirstAndACancelRemovesNothing) {
    Scene s;
    UninstallModel model(s.options());
    const Uninstall::App tool = toolOf(s, false);
    // Of the scene's three leftovers just the config file is listed, hence the count of 1 in the
    // final message.
    model.preview({tool}, tool, {{s.config, ".config", 2048, false}}, std::nullopt);
    Asked asked;
    UninstallView view(model, [] {}, asked.hooks());
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Переместить в Корзину"));
    view.deleteNowChoice()->click();
    EXPECT_TRUE(model.deleteNow());
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Удалить навсегда"));
    // A second model made from the same options already has the choice on, so it comes from
    // storage and not from the first model.
    EXPECT_TRUE(UninstallModel(s.options()).deleteNow()) << "kept in the user defaults";

    // confirmDelete is still false here: the dialog is asked once, the answer is no, and the app's
    // file stays.
    view.primaryButton()->click();
    EXPECT_EQ(asked.deletes, std::vector<std::string>{"Tool"});
    EXPECT_FALSE(model.running());
    EXPECT_TRUE(fs::exists(s.app));

    asked.confirmDelete = true;
    view.primaryButton()->click();
    // Checked before the event loop runs again: the click itself marks the removal as running and
    // disables the button, so a second press cannot start another.
    EXPECT_TRUE(model.running());
    EXPECT_FALSE(view.primaryButton()->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return !model.running() && !model.loading(); }, 30));
    EXPECT_FALSE(fs::exists(s.app));
    EXPECT_FALSE(fs::exists(s.config));
    // "Less than 1 MB" fits the tiny fixture files, not the previewed sizes, which add up to
    // 1,048,576 + 2,048 = 1,050,624 bytes.
    EXPECT_EQ(model.message(), "«Tool» удалена вместе с файлами: 1. Освобождено < 1 МБ.");
    EXPECT_TRUE(asked.forces.empty());
    // The choice outlives this model, so it is put back; otherwise a later model over the same
    // defaults would begin with permanent deletion on.
    model.setDeleteNow(false);
}

// The primary button is prominent but not the window's default: Return or Enter on it
// removes nothing, even with the app and its files ready to go.
TEST(UninstallView, ReturnStartsNoRemoval) {
    Scene s;
    UninstallModel model(s.options());
    const Uninstall::App tool = toolOf(s, false);
    model.preview({tool}, tool, {{s.config, ".config", 2048, false}}, std::nullopt);
    Asked asked;
    UninstallView view(model, [] {}, asked.hooks());
    QPushButton* primary = view.primaryButton();
    // A disabled button would ignore the keys anyway, and the zero clicks below would prove
    // nothing.
    ASSERT_TRUE(primary->isEnabled());
    EXPECT_EQ(clicksByReturn(&view, primary), 0);
    EXPECT_FALSE(model.running());
    EXPECT_TRUE(fs::exists(s.app));
    // Both properties matter in Qt: an auto-default button in a dialog can become the default one
    // when it gets the focus, even if it was not set as default.
    EXPECT_FALSE(primary->isDefault());
    EXPECT_FALSE(primary->autoDefault());
}

// The heading over the leftovers names the folders they lie in, each once, in every
// language; the list stays one left-to-right run inside a right-to-left sentence.
TEST(UninstallView, TheLeftoversHeadingNamesTheFoldersTheyLieIn) {
    Scene s;
    const Uninstall::App tool = toolOf(s, false);
    // Two entries share .cache to show that a folder is named once. The last lies outside the home
    // and has an absolute folder, which must appear without "~/" in front.
    const std::vector<Uninstall::Leftover> leftovers{
        {"/home/anna/.cache/org.example.Tool", ".cache", 2048, false},
        {"/home/anna/.cache/Tool", ".cache", 1024, true},
        {"/home/anna/.config/Tool", ".config", 4096, true},
        {"/home/anna/.var/app/org.example.Tool", ".var/app", std::nullopt, false},
        {"/srv/settings/Tool", "/srv/settings", 10, true}};
    // U+2068 and U+2069 are Unicode's first-strong isolate and its end. The first strong letter
    // inside is the Latin "c" of "cache", so the run reads left to right even within Hebrew.
    const std::string folders = "\u2068~/.cache, ~/.config, ~/.var/app, /srv/settings\u2069";
    // Five leftovers give four folders, in the order they first occur; a single folder gets the
    // same isolates but no comma.
    EXPECT_EQ(UninstallDetails::leftoverFolders(leftovers), folders);
    EXPECT_EQ(UninstallDetails::leftoverFolders({leftovers[2]}), "\u2068~/.config\u2069");

    const struct {
        AppLanguage language;
        std::string heading;
    } languages[] = {{AppLanguage::ru, "Её файлы в " + folders + ":"},
                     {AppLanguage::en, "Its files in " + folders + ":"},
                     {AppLanguage::he, "הקבצים שלה ב־" + folders + ":"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(std::string(Language::rawValue(l.language)));
        UninstallModel::Options options = s.options();
        options.language = l.language;
        UninstallModel model(options);
        model.preview({tool}, tool, leftovers, std::nullopt);
        UninstallView view(model, [] {}, {});
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>()) texts << label->text();
        // On a string list, contains() compares whole labels, so the heading must match to the
        // last colon. The check below searches the joined text for a part of a word.
        EXPECT_TRUE(texts.contains(QString::fromStdString(l.heading))) << texts.join('\n').toStdString();
        EXPECT_FALSE(texts.join('\n').contains(QStringLiteral("Library")));
    }
}

// An app that left nothing: the note names the folders that were looked in, this machine's
// own, in every language, and no other system's places.
TEST(UninstallView, NoLeftoversNamesTheFoldersLookedIn) {
    Scene s;
    const Uninstall::App tool = toolOf(s, false);
    const std::string home = s.options().home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    // The expected note lists these four in this order, followed by ~/.var/app, which has no
    // variable here.
    const std::pair<const char*, const char*> bases[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                         {"XDG_CACHE_HOME", "/.cache"},
                                                         {"XDG_DATA_HOME", "/.local/share"},
                                                         {"XDG_STATE_HOME", "/.local/state"}};
    // The variables are pointed into the scene's home before a model is made. Values from the
    // machine running the test could lie elsewhere and would change the expected text.
    for (const auto& [name, below] : bases) {
        const char* was = std::getenv(name);
        // The old value is copied into a string because the pointer from getenv() may stop being
        // valid once setenv() changes the variable.
        saved.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        ::setenv(name, (home + below).c_str(), 1);
    }
    const std::string folders = "\u2068~/.config, ~/.cache, ~/.local/share, ~/.local/state, ~/.var/app\u2069";
    const struct {
        AppLanguage language;
        std::string note;
    } languages[] = {{AppLanguage::ru, "Других файлов в " + folders + " не нашлось."},
                     {AppLanguage::en, "No other files in " + folders + "."},
                     {AppLanguage::he, "לא נמצאו קבצים אחרים ב־" + folders + "."}};
    for (const auto& l : languages) {
        SCOPED_TRACE(std::string(Language::rawValue(l.language)));
        UninstallModel::Options options = s.options();
        options.language = l.language;
        UninstallModel model(options);
        // An app is selected but its leftovers are empty, which is the case that brings up the
        // note.
        model.preview({tool}, tool, {}, std::nullopt);
        UninstallView view(model, [] {}, {});
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromStdString(l.note))) << texts.join('\n').toStdString();
        for (const char* elsewhere : {"Library", "Библиотек", "ספרייה"})
            EXPECT_FALSE(texts.join('\n').contains(QString::fromUtf8(elsewhere))) << elsewhere;
    }
    // A variable that was not set before is removed, not set to an empty text. The checks above
    // are EXPECTs, which carry on after a failure; a failed ASSERT there would return early and
    // leave the scene's folders in the environment.
    for (const auto& [name, value] : saved) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
}

// "Running" is just a flag in the previewed app; the test starts no process. The force-quit answer
// stays false, so this covers the cancelled path.
TEST(UninstallView, ARunningAppForcedToQuitAsksThroughTheAlertFirst) {
    Scene s;
    UninstallModel model(s.options());
    const Uninstall::App tool = toolOf(s, true);
    model.preview({tool}, tool, {}, std::nullopt);
    Asked asked;
    UninstallView view(model, [] {}, asked.hooks());
    view.findChild<QCheckBox*>(QStringLiteral("forceQuitChoice"))->click();
    ASSERT_TRUE(model.forceQuit());
    view.primaryButton()->click();
    EXPECT_EQ(asked.forces, std::vector<std::string>{"Tool"});
    EXPECT_FALSE(model.running()) << "cancelled: nothing removed";
    EXPECT_TRUE(fs::exists(s.app));
    // A cancelled question counts as no removal at all, so no outcome is reported.
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("outcome")), nullptr);
}

TEST(UninstallView, TheSearchFiltersTheListButKeepsTheSelection) {
    Scene s;
    UninstallModel model(s.options());
    Uninstall::App a = toolOf(s, false), b = toolOf(s, false);
    // toolOf() gives the same path and name each time; the second app needs its own to be a
    // different app.
    b.path = "/opt/gimp";
    b.name = "GIMP";
    model.preview({a, b}, a, {}, std::nullopt);
    UninstallView view(model, [] {});
    EXPECT_EQ(view.appList()->count(), 2);
    // The model keeps the query exactly as typed, while the filter ignores the spaces around it
    // and the case: "  gim " finds GIMP and hides Tool.
    view.search()->setText(QStringLiteral("  gim "));
    EXPECT_EQ(model.query(), "  gim ");
    ASSERT_EQ(view.appList()->count(), 1);
    EXPECT_EQ(view.appList()->rows()[0].name, "GIMP");
    EXPECT_EQ(model.selected()->name, "Tool") << "hidden by the filter, still selected";
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("details")));
    view.search()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(view.appList()->count(), 0);
    EXPECT_EQ(view.appList()->emptyText(), QStringLiteral("Нет программы с таким названием"));
}

// Two texts exist for an empty list. Having no apps at all takes precedence over a search without
// matches, so typing "gimp" here does not change the text.
TEST(UninstallView, AnEmptyListSaysSo) {
    Scene s;
    UninstallModel model(s.options());
    model.preview({}, std::nullopt, {}, std::nullopt);
    UninstallView view(model, [] {});
    EXPECT_EQ(view.appList()->count(), 0);
    EXPECT_EQ(view.appList()->emptyText(), QStringLiteral("Программ не нашлось"));
    view.search()->setText(QStringLiteral("gimp"));  // nothing to find among no apps
    EXPECT_EQ(view.appList()->emptyText(), QStringLiteral("Программ не нашлось"));

    Uninstall::App a = toolOf(s, false);
    model.preview({a}, a, {}, std::nullopt);
    // The query has to go as well: "gimp" would not match Tool, and the list would have a reason
    // to show a text again.
    view.search()->clear();
    EXPECT_TRUE(view.appList()->emptyText().isEmpty());
}

TEST(UninstallView, TheApplicationOwnsOneWindowTheMainWindowASectionOfItsOwn) {
    Monitor monitor(quietMonitor());
    ASSERT_TRUE(monitor.uninstallWindow());
    EXPECT_FALSE(monitor.uninstallWindow()->terminating());
    MainWindow::show(monitor, MainSection::uninstall);
    ASSERT_TRUE(MainWindow::existing());
    EXPECT_EQ(MainWindow::existing()->section(), MainSection::uninstall);
    auto* section = dynamic_cast<UninstallSection*>(MainWindow::existing()->content());
    ASSERT_TRUE(section);
    // The separate window and the main window's section work on two models, so a selection in one
    // is not the other's.
    EXPECT_NE(&section->model(), &monitor.uninstallWindow()->model());
    // Kept to compare identity after the section has been left and entered again.
    UninstallModel* model = &section->model();
    // The first load must be over before leaving; otherwise loading() further down could still be
    // reporting that one.
    pumpUntil([&] { return !model->loading(); }, 30);

    // The section's model stays while the owner visits another section, and is not
    // loaded again; "Готово" goes back to the overview.
    MainWindow::show(monitor, MainSection::activity);
    MainWindow::show(monitor, MainSection::uninstall);
    // Fetched again, since the content widget seen earlier need not be the one shown now; what
    // must stay the same is the model.
    section = dynamic_cast<UninstallSection*>(MainWindow::existing()->content());
    ASSERT_TRUE(section);
    EXPECT_EQ(&section->model(), model);
    // Read with no pumping since show(), so a load started by coming back would still be seen
    // here.
    EXPECT_FALSE(model->loading());
    section->view()->doneButton()->click();
    EXPECT_TRUE(pumpUntil([&] { return MainWindow::existing()->section() == MainSection::overview; }));

    monitor.willTerminate();
    EXPECT_TRUE(monitor.uninstallWindow()->terminating());
}

}  // namespace
}  // namespace uninstallViewTest
