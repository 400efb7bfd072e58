/*
 * Quits real processes through the buttons of UninstallView and checks what happened to them.
 * SleepingApp starts a copy of sleep inside an app folder, the test hands that app to the model
 * with preview(), and a click sends the request through the view to the model. The result is then
 * read in three places: the exit status of the child, the model's state and the action log. One
 * app ends on SIGTERM; the other ignores it and has to be forced.
 */
#include "UninstallScene.hpp"
#include "Tavrin_Kelvane/WidgetInput.hpp"

#include "Platform/ProcessSignals.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace uninstallQuitTest {
namespace {

namespace fs = std::filesystem;
using namespace uninstallScene;

// The button named `name` in the selected app's details once they are on screen: details
// made anew while the view is shown show when the loop comes round, and the ones they
// replaced are hidden at once, going later.
QPushButton* detailsButton(UninstallView& view, const char* name) {
    // Stays null if no details become visible in time. The caller then gets null, just as it does
    // when the details have no such button, and the tests use that to check that a button is
    // absent.
    QWidget* shown = nullptr;
    pumpUntil([&] {
        for (QWidget* details : view.findChildren<QWidget*>(QStringLiteral("details")))
            if (details->isVisible()) shown = details;
        return shown != nullptr;
    });
    return shown ? shown->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

// An app folder whose program is a copy of sleep, running as `script` says.
struct SleepingApp {
    Scene& scene;
    Uninstall::App app;
    pid_t pid = 0;

    SleepingApp(Scene& s, const std::string& name, const std::string& script) : scene(s) {
        const fs::path folder = s.fx.home() / "Applications" / name;
        fs::create_directories(folder);
        // The program has to lie inside the app folder, because Uninstall::processes() is asked
        // for that folder's processes.
        fs::copy_file("/bin/sleep", folder / "sleep");
        app.name = name;
        app.path = folder.string();
        // Set by hand, since preview() shows the app as it is given and does not look for
        // processes.
        app.running = true;
        // Replaces the first "APPDIR", six characters long. The script must contain it, as replace
        // throws when find returns npos.
        const std::string line = std::string(script).replace(script.find("APPDIR"), 6, folder.string());
        // setsid runs sh, and the script's exec turns sh into sleep, so the pid stays the same
        // throughout; the tests assert that it equals the one found in the folder.
        pid = s.start("/usr/bin/setsid", {"sh", "-c", line});
        // Until the exec has happened the process is still a shell from outside the folder and
        // would not be found.
        pumpUntil([&] { return !Uninstall::processes(app.path).empty(); });
    }
};

// The button once the details on screen show it: a loaded machine may lay them out late.
QPushButton* shownButton(UninstallView& view, const char* name) {
    // Unlike a single detailsButton() call, this waits for the button itself and not just for
    // visible details, so it suits buttons that must appear.
    QPushButton* button = nullptr;
    pumpUntil([&] { return (button = detailsButton(view, name)) != nullptr; });
    return button;
}

std::vector<VantorStore::Action> quits() {
    // Inserting at the front turns round the order in which recentActions() returns the entries.
    std::vector<VantorStore::Action> out;
    for (const VantorStore::Action& a : VantorStore::recentActions(20))
        if (a.kind == "quit_app") out.insert(out.begin(), a);  // oldest first
    return out;
}

TEST(UninstallQuit, CloseSendsTermAndTheAppThatQuitsLosesItsControls) {
    Scene s;
    SleepingApp sleeper(s, "Sleeper", "exec APPDIR/sleep 1000");
    ASSERT_EQ(Uninstall::processes(sleeper.app.path), std::vector<std::int32_t>{sleeper.pid});
    UninstallModel model(s.options());
    model.preview({sleeper.app}, sleeper.app, {}, std::nullopt);
    UninstallView view(model, [] {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QPushButton* close = detailsButton(view, "quit");
    ASSERT_TRUE(close);
    leftClick(close, QPoint(4, 4));
    // The app is marked as quitting within the click, before any events are pumped, which is what
    // makes the second request below do nothing.
    EXPECT_EQ(model.quitting(), std::set<std::string>{sleeper.app.path});
    model.quit(sleeper.app, false);  // a second request while the first runs starts nothing
    EXPECT_FALSE(detailsButton(view, "quit")) << "a spinner in place of the buttons";
    ASSERT_TRUE(pumpUntil([&] { return model.quitting().empty(); }));
    ASSERT_TRUE(stopsRunning(sleeper.pid, eventPatience)) << "not asked to quit";
    // A child ended by a signal is reported as 128 plus the signal's number: 128 + 15 = 143 for
    // SIGTERM.
    EXPECT_EQ(waitChild(sleeper.pid), 128 + SIGTERM);
    // waitChild() has reaped the child, and from then on the system may give its pid to another
    // process.
    s.children.clear();
    // The selected app and its entry in the list are checked separately, since both have to be
    // updated.
    EXPECT_FALSE(model.selected()->running);
    EXPECT_FALSE(model.apps()[0].running);
    EXPECT_FALSE(model.message());
    EXPECT_FALSE(detailsButton(view, "quit"));
    const std::vector<VantorStore::Action> logged = quits();
    // One entry although quit() was requested twice: the repeated request is not logged.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].actor, "owner");
    EXPECT_EQ(logged[0].pid, sleeper.pid);
    EXPECT_EQ(logged[0].name, "Sleeper");
    EXPECT_EQ(logged[0].detail, "uninstall window");
}

TEST(UninstallQuit, AnAppThatIgnoresTermIsReportedAfterTenSecondsAndForcedAfterTheAlert) {
    Scene s;
    // A signal ignored by the shell stays ignored after exec, so sleep itself does not react to
    // SIGTERM.
    SleepingApp stubborn(s, "Stubborn", "trap '' TERM; exec APPDIR/sleep 1000");
    ASSERT_EQ(Uninstall::processes(stubborn.app.path), std::vector<std::int32_t>{stubborn.pid});
    UninstallModel model(s.options());
    model.preview({stubborn.app}, stubborn.app, {}, std::nullopt);
    std::vector<std::string> asked;
    bool confirm = false;
    UninstallWidgets::Hooks hooks;
    // The hook stands in for the alert. It reads `confirm` by reference, so changing the variable
    // later changes the answer without building a new view.
    hooks.confirmForceQuit = [&](const std::string& name) {
        asked.push_back(name);
        return confirm;
    };
    UninstallView view(model, [] {}, hooks);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();

    QPushButton* close = detailsButton(view, "quit");
    ASSERT_TRUE(close);
    QElapsedTimer waited;
    waited.start();
    leftClick(close, QPoint(4, 4));
    // Ten seconds of the app's own, and the usual patience after them.
    ASSERT_TRUE(pumpUntil([&] { return model.quitting().empty(); }, 10 + eventPatience));
    // Allows 200 ms less than the full ten seconds, but still fails if the model gives up early.
    EXPECT_GE(waited.elapsed(), 9800);
    EXPECT_EQ(model.message(), "«Stubborn» не закрылась. Нажмите «Принудительно».");
    EXPECT_TRUE(model.failed());
    EXPECT_TRUE(model.selected()->running);
    EXPECT_TRUE(view.findChild<QCheckBox*>(QStringLiteral("forceQuitChoice")));
    EXPECT_TRUE(ProcessSignals::alive(stubborn.pid, *ProcessSignals::startTicks(stubborn.pid)));

    // Cancelling the alert quits nothing and logs nothing.
    {
        // Looked up afresh, because the details may have been rebuilt since the last click and an
        // older pointer could refer to a deleted button.
        QPushButton* forceQuit = shownButton(view, "forceQuit");
        ASSERT_TRUE(forceQuit);
        leftClick(forceQuit, QPoint(4, 4));
    }
    EXPECT_EQ(asked, std::vector<std::string>{"Stubborn"});
    EXPECT_TRUE(model.quitting().empty());
    // The one entry is the earlier polite request.
    EXPECT_EQ(quits().size(), 1u);

    confirm = true;
    {
        QPushButton* forceQuit = shownButton(view, "forceQuit");
        ASSERT_TRUE(forceQuit);
        leftClick(forceQuit, QPoint(4, 4));
    }
    ASSERT_TRUE(pumpUntil([&] { return model.quitting().empty(); }));
    ASSERT_TRUE(stopsRunning(stubborn.pid, eventPatience)) << "not killed";
    // SIGKILL cannot be ignored, so the trap does not help here; the status is 128 + 9 = 137.
    EXPECT_EQ(waitChild(stubborn.pid), 128 + SIGKILL);
    s.children.clear();
    EXPECT_FALSE(model.selected()->running);
    const std::vector<VantorStore::Action> logged = quits();
    // Oldest first: the polite request, then the forced one, told apart by the "force · " prefix
    // in the detail.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].detail, "uninstall window");
    EXPECT_EQ(logged[1].detail, "force · uninstall window");
    EXPECT_EQ(logged[1].pid, stubborn.pid);
}

}  // namespace
}  // namespace uninstallQuitTest
