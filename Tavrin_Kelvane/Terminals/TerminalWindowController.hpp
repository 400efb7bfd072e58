#pragma once
// One terminal tab: a tree of split panes, each showing one session of the session host.
// Builds the tree (split, remove, focus by direction), answers the tab's commands, asks
// before closing what still runs, and tells the client when the tab goes. Tabs live in a
// top-level window per tab group (TerminalTabWindow); a tab alone is a window of one tab.

#include "Tavrin_Kelvane/Terminals/TerminalFrames.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalLayout.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMessageBox;
class QTabWidget;
class Terminals;
class TerminalPane;
class TerminalPaneBox;
class TerminalRootView;
class TerminalTabWindow;

class TerminalWindowController : public QObject {
    Q_OBJECT
public:
    enum class CloseChoice { keepRunning, end, cancelled };
    // The owner's answer to a close dialog: "Оставить работать", "Завершить", "Отмена".
    using AskClose = std::function<CloseChoice(const QString& message, const QString& informative)>;

    // The tab with its first pane, in a window of its own; not shown.
    TerminalWindowController(Terminals& terminals, bool isHotkey, TerminalPane* firstPane);
    ~TerminalWindowController() override;

    bool isHotkey() const { return isHotkey_; }
    bool broadcast() const { return broadcast_; }
    TerminalRootView* root() const { return root_; }
    TerminalTabWindow* window() const { return window_; }
    QString title() const { return title_; }

    void present();
    std::vector<TerminalPane*> paneViews() const;
    TerminalPane* focusedPane() const;
    TerminalPane* splitPane(TerminalPane& pane, bool vertical);
    void removePane(TerminalPane& pane);
    // The split view that holds `pane`'s box; none at the top.
    QWidget* splitOf(TerminalPane& pane) const;
    // Puts the divider of `split` (a TerminalSplitView) at `ratio` of its extent.
    static void placeDivider(QWidget* split, double ratio);
    void refreshPanes(bool relayout);
    std::optional<TerminalLayout::Node> layoutNode() const;
    std::optional<CloseChoice> confirmClose(const std::vector<TerminalPane*>& panes);

    // Commands of the menus.
    void newTab();
    void splitVertically();
    void splitHorizontally();
    void toggleBroadcast();
    void closePane();
    void detachSession();
    void selectPane(int dx, int dy);
    // The tab closes: asks when something runs; false when the owner cancelled.
    bool closeTab();

    // The tab group's identity, the window frame and whether it is the active tab of the
    // active window.
    const void* groupKey() const;
    TerminalLayout::Frame frame() const;
    void setFrame(const TerminalLayout::Frame& frame);
    bool isKey() const;
    bool isVisible() const;
    void addTab(TerminalWindowController& other);
    static bool tabOrderPrecedes(const TerminalWindowController& a, const TerminalWindowController& b);

    // The close dialog; a modal message box (`askWithAlert`) unless a test answers.
    AskClose askClose;
    // That message box, not yet shown.
    static std::unique_ptr<QMessageBox> closeAlert(const QString& message, const QString& informative);
    // Runs the message box modally and returns the owner's answer. A session it asks about
    // that ends meanwhile (elsewhere, or by itself) closes it as cancelled, and so does the
    // tab going: the controller may be gone when this returns.
    CloseChoice askWithAlert(const QString& message, const QString& informative);
    static QString closeInformative();
    // The question about multiplexer terminals this application started.
    static QString quilloInformative();

    // Goes away with its window at once, telling nobody: the client itself is going.
    void discard();
    // The window closes without having asked (the application quits): the layout is kept.
    void windowClosing();
    void focusChanged();
    // A pane's title or folder changed: the window's title follows its focused pane.
    void paneTitleChanged(TerminalPane& pane);
    void becameKey();

private:
    friend class TerminalTabWindow;
    QWidget* boxOf(TerminalPane& pane) const;
    bool showsQuilloTerminal(const TerminalPane& pane) const;
    void endQuilloTerminals(const std::vector<QuilloTerminal>& started) const;
    // Leaves the window (closing it when it was its last tab) and the client's list.
    void closeNow();
    // Closes the open close dialog, as cancelled, because what it asks about went.
    void dismissQuestion();

    Terminals& terminals_;
    bool isHotkey_;
    bool detaching_ = false;
    bool broadcast_ = false;
    bool closed_ = false;
    QPointer<QWidget> lastFocused_;
    // The close dialog while it is open, the panes it asks about, and whether it was closed
    // because one of them went.
    QPointer<QMessageBox> question_;
    std::vector<TerminalPane*> askedAbout_;
    bool questionDismissed_ = false;
    TerminalRootView* root_;
    QPointer<TerminalTabWindow> window_;
    QString title_ = QStringLiteral("Терминал");
};

// A top-level terminal window: one tab per controller, its own menu bar.
class TerminalTabWindow : public QMainWindow {
    Q_OBJECT
public:
    TerminalTabWindow(bool isHotkey, Terminals& terminals);
    Terminals& terminals() const { return terminals_; }
    QTabWidget* tabs() const { return tabs_; }
    std::vector<TerminalWindowController*> controllers() const;
    void addController(TerminalWindowController& controller);
    void takeController(TerminalWindowController& controller);
    TerminalWindowController* current() const;
    void refreshTitle();
    // Set while the window closes because its last tab went.
    bool closingByItself = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Terminals& terminals_;
    QTabWidget* tabs_;
    bool isHotkey_;
};
