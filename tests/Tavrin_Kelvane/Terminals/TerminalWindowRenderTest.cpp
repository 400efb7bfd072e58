// Terminal windows as the owner sees them, light and dark: one pane, a split with frames
// on and off, the close dialog and the rename form. The views are checked where their
// look is the point: headers only with two panes, the dimmed pane, margins and dividers.

#include "HostFixture.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/RenameSessionView.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPaneBox.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace TerminalWindowRenderTest {
namespace {

using HostFixture::Client;

// Each coloured part ends with a reset, so only "owner@box" and the folder are bold and coloured.
// There is no line end: what is fed next goes on after "$ ", as if typed there.
const char* prompt = "\x1b[1;32mowner@box\x1b[0m:\x1b[1;34m~/src/tavrin\x1b[0m$ ";

// The suffix goes into the picture's file name, so the light and the dark render of one scene
// don't overwrite each other.
struct Look {
    const char* suffix;
    bool dark;
};
const Look looks[] = {{"light", false}, {"dark", true}};

// A client whose panes are real pane views, with no host behind them.
struct Rendered {
    // The order matters: the client is built with a reference to the profiles, and members are
    // destroyed from the last to the first, so the client goes before them.
    std::unique_ptr<TerminalProfiles> profiles;
    std::unique_ptr<Terminals> terminals;
    TerminalWindowController* window = nullptr;

    // With no value for frames the client gets an empty override; true or false forces them on or
    // off. The palette is set before any widget is made, so the widgets start out in the right
    // look.
    explicit Rendered(bool dark, std::optional<bool> frames = std::nullopt) {
        QApplication::setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        // The callback answers with the look this object was made for, copied into it, so the
        // scheme chosen by the profiles agrees with the palette set above.
        profiles = std::make_unique<TerminalProfiles>(*UserDefaults::open("com.plorva.TavrinVantor"), [dark] { return dark; });
        TerminalProfile p = profiles->defaultProfile();
        p.fontName = "DejaVu Sans Mono";
        p.fontSize = 11;
        p.lightScheme = "Kelvane Light";
        profiles->setProfiles({p});
        Terminals::Options o;
        o.socketPath = Term::TermPaths::socketPath();
        o.makePane = [](Terminals& t) { return SessionPane::make(t); };
        terminals = std::make_unique<Terminals>(std::move(o), *profiles, *UserDefaults::open("com.plorva.TavrinVantor"));
        // Set before the window is made, so that its panes are first laid out with the frames the
        // test asks for.
        terminals->setFramesOverride(frames);
        window = new TerminalWindowController(*terminals, false, SessionPane::make(*terminals));
        // The text goes straight to the pane with no terminal device between, so it has to carry
        // "\r\n" itself: a bare "\n" would move down without going back to the first column.
        dress(*window->paneViews().front(), "zsh", "~/src/tavrin", "ls\r\nbuild  README.md  run.sh\r\n");
        // Set before the window is presented: Qt then lays it out and treats it as shown, but puts
        // nothing on the screen.
        window->window()->setAttribute(Qt::WA_DontShowOnScreen);
        window->window()->resize(760, 480);
        window->present();
    }
    ~Rendered() {
        // The window and its controller go before the client they belong to.
        QWidget* tabs = window->window();
        // The widget was fetched first because it is reached through the controller. Deletions put
        // off with deleteLater are then carried out at once, while the client and the profiles
        // still exist; left for a later event loop, they would run after both had gone.
        delete window;
        delete tabs;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The palette belongs to the whole application, so a dark one left here would reach the
        // tests that follow.
        QApplication::setPalette(TavrinDesignTest::lightPalette());
    }

    // Gives the pane what a running session would have: colours, title, folder and output. The
    // folder must start with "~", which is cut off and replaced by $HOME: "~/src/tavrin" becomes
    // $HOME/src/tavrin, and "~" alone becomes $HOME.
    void dress(TerminalPane& pane, const std::string& title, const std::string& folder, const std::string& output) {
        pane.apply(profiles->defaultProfile(),
                   profiles->scheme(profiles->schemeNameFor(profiles->defaultProfile(), pane.schemeOverride)));
        pane.hostTitle = title;
        pane.cwd = std::string(std::getenv("HOME")) + folder.substr(1);
        // The prompt stands on both sides: the first has the command typed after it, the last
        // waits for the next one. With empty output the two follow each other on one line.
        pane.feedOutput(std::string(prompt) + output + prompt);
        pane.titleChanged();
    }
    // Brings the window to a state fit for a picture. Output is taken in over several turns of the
    // event loop, so it first waits until no pane has any pending, then refreshes the panes and
    // lets the events this causes run.
    void settle() {
        auto* view = static_cast<SessionPane*>(window->paneViews().front())->view();
        spinUntil([&] {
            for (TerminalPane* p : window->paneViews())
                if (static_cast<SessionPane*>(p)->view()->pendingOutput() > 0) return false;
            return true;
        });
        (void)view;
        QCoreApplication::processEvents();
        window->refreshPanes(true);
        QCoreApplication::processEvents();
    }
    QImage save(const QString& name) {
        settle();
        QImage image = TavrinDesignTest::picture(*window->window());
        // EXPECT and not ASSERT: a fatal assertion returns from the function without a value,
        // which one that returns an image cannot do.
        EXPECT_TRUE(image.save(rendersFolder() + "/" + name + ".png")) << name.toStdString();
        return image;
    }
};

// Null when the pane's widget does not sit directly in a box, so a changed widget tree shows up as
// a null pointer and not as a wrong cast.
TerminalPaneBox* boxOf(TerminalPane* pane) { return qobject_cast<TerminalPaneBox*>(pane->widget()->parentWidget()); }

TEST(TerminalWindowRender, OnePaneFillsItsCardWithoutAHeader) {
    for (const Look& look : looks) {
        Rendered r(look.dark);
        r.save(QStringLiteral("terminal-window-") + look.suffix);
        TerminalPaneBox* box = boxOf(r.window->paneViews().front());
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->showsHeader());
        EXPECT_FALSE(box->dimmed());
        // "zsh" is the title that dress() gave the pane; the window adds the application's name
        // after the dash.
        EXPECT_EQ(r.window->window()->windowTitle(), QStringLiteral("zsh — Терминал"));
        // The card stands 8 points inside the window's content, the pane 12 and 8 inside it.
        QPoint card = box->mapTo(r.window->root(), QPoint(0, 0));
        EXPECT_EQ(card, QPoint(8, 8));
        // This position is counted from the card, not from the window: with the card at (8, 8),
        // the pane's corner is at (20, 16) in the root.
        EXPECT_EQ(r.window->paneViews().front()->widget()->geometry().topLeft(), QPoint(12, 8));
    }
}

// Two settings of the frames in two looks make four pictures, from "terminal-split-frames-light"
// to "terminal-split-flat-dark".
TEST(TerminalWindowRender, ASplitShowsHeadersAndDimsThePaneWithoutTheFocus) {
    for (bool frames : {true, false}) {
        for (const Look& look : looks) {
            Rendered r(look.dark, frames);
            TerminalPane* second = r.window->splitPane(*r.window->paneViews().front(), true);
            ASSERT_NE(second, nullptr);
            r.dress(*second, "htop", "~", "");
            // The focus is put on the first pane and the controller told by a direct call, so
            // which pane is dimmed does not depend on where the split left the focus.
            r.window->paneViews().front()->widget()->setFocus();
            r.window->focusChanged();
            r.save(QStringLiteral("terminal-split-") + (frames ? "frames-" : "flat-") + look.suffix);
            TerminalPaneBox* left = boxOf(r.window->paneViews()[0]);
            TerminalPaneBox* right = boxOf(r.window->paneViews()[1]);
            EXPECT_EQ(left->showsHeader(), frames);
            EXPECT_EQ(right->showsHeader(), frames);
            EXPECT_FALSE(left->dimmed());
            EXPECT_TRUE(right->dimmed());
            // The folder was set as the full $HOME path; the header shortens it back to "~".
            EXPECT_EQ(right->headerText(), QStringLiteral("htop  ·  ~"));
            auto* split = qobject_cast<TerminalSplitView*>(left->parentWidget());
            ASSERT_NE(split, nullptr);
            // With frames the divider is the 8-point gap between two cards, and the cards stand 8
            // points in from the edge. Without them it is a line of 1 point and the panes reach
            // the window's corner.
            EXPECT_EQ(split->handleWidth(), frames ? 8 : 1);
            EXPECT_EQ(left->mapTo(r.window->root(), QPoint(0, 0)), frames ? QPoint(8, 8) : QPoint(0, 0));
        }
    }
}

TEST(TerminalWindowRender, TheCloseAlertAndTheRenameForm) {
    for (const Look& look : looks) {
        QApplication::setPalette(look.dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        std::unique_ptr<QMessageBox> alert = TerminalWindowController::closeAlert(
            QStringLiteral("В этой вкладке работает «sleep»"), TerminalWindowController::closeInformative());
        alert->setAttribute(Qt::WA_DontShowOnScreen);
        // show() and not exec(), which would wait in a loop of its own for a button nobody
        // presses.
        alert->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TavrinDesignTest::savePicture(*alert, rendersFolder() + "/terminal-close-alert-" + look.suffix + ".png"));
        QStringList buttons;
        for (QAbstractButton* b : alert->buttons()) buttons << b->text();
        EXPECT_TRUE(buttons.contains(QStringLiteral("Оставить работать")) && buttons.contains(QStringLiteral("Завершить")) &&
                    buttons.contains(QStringLiteral("Отмена")));

        // The question about a multiplexer terminal: its label, from outside, shows as written.
        std::unique_ptr<QMessageBox> quillo = TerminalWindowController::closeAlert(
            QStringLiteral("«claude <b>x</b> & y» работает в Quillo"), TerminalWindowController::quilloInformative());
        quillo->setAttribute(Qt::WA_DontShowOnScreen);
        quillo->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TavrinDesignTest::savePicture(*quillo, rendersFolder() + "/terminal-quillo-close-alert-" + look.suffix + ".png"));
        // By default a message box guesses the format, and "<b>x</b>" could be taken for markup:
        // the tags would vanish and the x turn bold.
        EXPECT_EQ(quillo->textFormat(), Qt::PlainText);

        std::optional<std::optional<QString>> result;
        RenameSessionView form(QStringLiteral("сервер сборки"), [&](std::optional<QString> r) { result = r; });
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.setAutoFillBackground(true);
        form.show();
        form.adjustSize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TavrinDesignTest::savePicture(form, rendersFolder() + "/terminal-rename-" + look.suffix + ".png"));
        EXPECT_EQ(form.field()->text(), QStringLiteral("сервер сборки"));
    }
    QApplication::setPalette(TavrinDesignTest::lightPalette());
}

TEST(TerminalWindowRender, TheRenameFormHandsOnWhatWasTypedOrNothing) {
    // The outer optional tells whether the form answered at all, the inner one whether it handed
    // on a name or was cancelled. A single optional could not tell a cancel from a callback that
    // was not called.
    std::optional<std::optional<QString>> result;
    RenameSessionView form(QStringLiteral("old"), [&](std::optional<QString> r) { result = r; });
    form.field()->setText(QStringLiteral("  build box \n"));
    // The signal is sent by hand, so the test needs neither a shown form nor the keyboard focus.
    Q_EMIT form.field()->returnPressed();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QStringLiteral("  build box \n")) << "as typed";
    // The form hands the text on untouched; trimming and the limit of 80 are tidied()'s work,
    // checked apart from it.
    EXPECT_EQ(RenameSessionView::tidied(**result), QStringLiteral("build box"));
    EXPECT_EQ(RenameSessionView::tidied(QString(100, QChar('x'))).size(), 80);
    // Characters as they read, each whole: emoji outside the basic plane, a family joined
    // from four people, a flag of two letters, a letter with its accent.
    const struct {
        QString one;
    } characters[] = {{QStringLiteral("😀")},
                      {QStringLiteral("👨\u200d👩\u200d👧\u200d👦")},
                      {QStringLiteral("🇷🇺")},
                      {QStringLiteral("e\u0301")}};
    // Counting QChars would fail here: the plain emoji takes two, the flag four and the family
    // eleven. A cut at 80 QChars would leave 40 emoji, or seven families and a piece of the
    // eighth.
    for (const auto& c : characters) {
        QString hundred;
        for (int i = 0; i < 100; ++i) hundred += c.one;
        QString eighty;
        for (int i = 0; i < 80; ++i) eighty += c.one;
        EXPECT_EQ(RenameSessionView::tidied(hundred), eighty) << c.one.toStdString();
        // The spaces must go before the characters are counted. Cut first, the two leading spaces
        // would use up two of the 80 places and the name would lose its last two characters.
        EXPECT_EQ(RenameSessionView::tidied(QStringLiteral("  ") + eighty + QStringLiteral(" \n")), eighty);
    }

    std::optional<std::optional<QString>> cancelled;
    RenameSessionView other(QStringLiteral("old"), [&](std::optional<QString> r) { cancelled = r; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &escape);
    ASSERT_TRUE(cancelled);
    // The callback ran, and with no name: Escape is told apart from handing on "old" unchanged.
    EXPECT_FALSE(*cancelled);
}

}  // namespace
}  // namespace TerminalWindowRenderTest
