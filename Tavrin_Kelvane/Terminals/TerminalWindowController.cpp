/*
 * Arranges terminal panes in trees of splitters, shows each tree as a tab of a window, and settles
 * what becomes of the sessions when a pane, tab or window closes. A controller owns one root
 * widget, and the widget tree below it is the record of its panes, read afresh by paneViews() and
 * layoutNode(). The tab window finds its controllers through a property on each root, so a
 * controller must be taken out before it is deleted. Closing a tab asks what runs, closes the
 * sessions and ends in closeNow(). Sessions can end meanwhile, so closing code checks through
 * QPointer and closed_ that the controller still stands.
 */
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalCommands.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPaneBox.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "Tavrin_Kelvane/Windows/AllDesktops.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"
#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>
#include <utility>
#include <cmath>
#include <memory>
#include <limits>

namespace {

QStringList joinedNames(const std::vector<std::string>& names) {
    QStringList out;
    for (const std::string& n : names) out << QString::fromStdString(n);
    return out;
}

// Walks the splitters depth first in child order, so the first pane found is the leftmost or
// topmost one. A widget that is neither box nor splitter adds nothing.
void collectPanes(QWidget* view, std::vector<TerminalPane*>& out) {
    if (!view) return;
    if (auto* box = qobject_cast<TerminalPaneBox*>(view)) {
        out.push_back(&box->pane());
        return;
    }
    if (auto* split = qobject_cast<QSplitter*>(view)) {
        for (int i = 0; i < split->count(); ++i) collectPanes(split->widget(i), out);
    }
}

// Builds the saved layout bottom up. A pane without a session gives no node, and a split with only
// one usable side is replaced by that side, so no saved split has an empty half.
std::optional<TerminalLayout::Node> nodeOf(QWidget* view) {
    if (auto* box = qobject_cast<TerminalPaneBox*>(view)) {
        TerminalPane& pane = box->pane();
        if (!pane.session) return std::nullopt;
        return TerminalLayout::Node::pane(*pane.session, pane.profileID);
    }
    auto* split = qobject_cast<TerminalSplitView*>(view);
    if (!split) return std::nullopt;
    if (split->count() != 2) return split->count() == 0 ? std::nullopt : nodeOf(split->widget(0));
    std::optional<TerminalLayout::Node> a = nodeOf(split->widget(0)), b = nodeOf(split->widget(1));
    if (!a) return b;
    if (!b) return a;
    int extent = split->isVertical() ? split->width() : split->height();
    int firstExtent = split->isVertical() ? split->widget(0)->width() : split->widget(0)->height();
    // The first side's share of the whole extent: 300 of 1000 pixels give 0.3. placeDivider()
    // turns it back the same way. A split that has no size yet counts as halved.
    double ratio = extent > 0 ? static_cast<double>(firstExtent) / extent : 0.5;
    return TerminalLayout::Node::split(split->isVertical(), ratio, *a, *b);
}

}  // namespace

TerminalWindowController::CloseChoice TerminalWindowController::askWithAlert(const QString& message,
                                                                          const QString& informative) {
    std::unique_ptr<QMessageBox> box = closeAlert(message, informative);
    // Lets dismissQuestion() close the dialog from inside its own event loop when a pane it asks
    // about goes.
    question_ = box.get();
    questionDismissed_ = false;
    // The dialog's own event loop may end the sessions asked about and this controller with
    // them: nothing of it is touched after.
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // The answer is told by the button's text, which must stay equal to the texts in closeAlert().
    // Anything else, such as the cancel button or a dismissed question, counts as cancelled.
    if (clicked && clicked->text() == QStringLiteral("Оставить работать")) return CloseChoice::keepRunning;
    if (clicked && clicked->text() == QStringLiteral("Завершить")) return CloseChoice::end;
    return CloseChoice::cancelled;
}

void TerminalWindowController::dismissQuestion() {
    askedAbout_.clear();
    if (!question_) return;
    // Tells closeTab() that the question was withdrawn from outside, which otherwise looks just
    // like the owner cancelling.
    questionDismissed_ = true;
    question_->reject();
    question_ = nullptr;
}

std::unique_ptr<QMessageBox> TerminalWindowController::closeAlert(const QString& message, const QString& informative) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Терминал"));
    // Program names and multiplexer labels come from outside: shown as they are.
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setInformativeText(informative);
    // Wide enough that the explanation reads in three lines, not six.
    box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel { min-width: 400px; }"));
    QPushButton* keep = box->addButton(QStringLiteral("Оставить работать"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Завершить"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Enter leaves the programs running and Escape cancels, so neither key ends a session.
    box->setDefaultButton(keep);
    box->setEscapeButton(cancel);
    return box;
}

// Needs a first pane that is not null. Each controller starts with a window of its own; addTab()
// is what moves one into another's window.
TerminalWindowController::TerminalWindowController(Terminals& terminals, bool isHotkey, TerminalPane* firstPane)
    : terminals_(terminals), isHotkey_(isHotkey), root_(new TerminalRootView) {
    askClose = [this](const QString& message, const QString& informative) { return askWithAlert(message, informative); };
    root_->resize(760, 480);
    root_->setFrames(TerminalFrames::read(terminals_.frameDefaults()));
    firstPane->controller = this;
    auto* box = new TerminalPaneBox(*firstPane, TerminalFrames::read(terminals_.frameDefaults()));
    root_->setChild(box);
    window_ = new TerminalTabWindow(isHotkey, terminals_);
    window_->addController(*this);
    // A hotkey window has already placed itself over the top half of the screen and keeps that
    // size.
    if (!isHotkey) window_->resize(760, 480);
    // The signal covers the whole application, so every controller hears each focus change and
    // answers only when the pane is its own.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        TerminalPane* pane = TerminalPane::of(now);
        if (pane && pane->controller == this) focusChanged();
    });
}

TerminalWindowController::~TerminalWindowController() {
    dismissQuestion();
    // The panes are found through the widget tree, so their back pointers are cleared while that
    // tree still stands.
    for (TerminalPane* pane : paneViews()) pane->controller = nullptr;
    // Must come before the root is deleted: takeController() still reads root(), and the tab's
    // property holds a plain pointer to this controller.
    if (window_ && root_) window_->takeController(*this);
    delete root_;
}

void TerminalWindowController::present() {
    if (!window_) return;
    // The tab is selected first, so that the focus set below goes to a pane on the visible page.
    window_->tabs()->setCurrentWidget(root_);
    bringForward(*window_);
    if (TerminalPane* pane = focusedPane()) pane->widget()->setFocus(Qt::OtherFocusReason);
    refreshPanes(true);
}

std::vector<TerminalPane*> TerminalWindowController::paneViews() const {
    std::vector<TerminalPane*> panes;
    collectPanes(root_->child(), panes);
    return panes;
}

// Tries the widget with the window's focus, then the pane last remembered in lastFocused_, then
// the first pane. Null comes back only when there are no panes.
TerminalPane* TerminalWindowController::focusedPane() const {
    std::vector<TerminalPane*> panes = paneViews();
    // The window's own focus: the pane last given it, also while the window is inactive.
    QWidget* focus = window_ ? window_->focusWidget() : nullptr;
    for (TerminalPane* pane : panes)
        if (focus && (pane->widget() == focus || pane->widget()->isAncestorOf(focus))) return pane;
    if (lastFocused_) {
        for (TerminalPane* pane : panes)
            if (pane->widget() == lastFocused_) return pane;
    }
    return panes.empty() ? nullptr : panes.front();
}

QWidget* TerminalWindowController::boxOf(TerminalPane& pane) const {
    QWidget* w = pane.widget();
    return qobject_cast<TerminalPaneBox*>(w->parentWidget()) ? w->parentWidget() : w;
}

// Puts a splitter in the place of the pane's box, with the old box first and the new one second.
// `vertical` describes the divider: true sets the panes side by side and shares out the width.
// Returns null, with nothing created, when the box has no parent.
TerminalPane* TerminalWindowController::splitPane(TerminalPane& pane, bool vertical) {
    QWidget* box = boxOf(pane);
    QWidget* parent = box->parentWidget();
    if (!parent) return nullptr;
    TerminalFrames frames = TerminalFrames::read(terminals_.frameDefaults());
    TerminalPane* added = terminals_.options().makePane(terminals_);
    added->controller = this;
    auto* addedBox = new TerminalPaneBox(*added, frames);
    auto* split = new TerminalSplitView(vertical, frames);
    QRect geometry = box->geometry();
    if (auto* parentSplit = qobject_cast<QSplitter*>(parent)) {
        // Read before the swap and set again after it, so the outer splitter's other panes keep
        // their sizes.
        QList<int> sizes = parentSplit->sizes();
        int index = parentSplit->indexOf(box);
        parentSplit->replaceWidget(index, split);
        parentSplit->setSizes(sizes);
    } else {
        split->setParent(parent);
        split->setGeometry(geometry);
    }
    split->addWidget(box);
    split->addWidget(addedBox);
    split->setGeometry(geometry);
    int extent = vertical ? geometry.width() : geometry.height();
    // The second side takes the odd pixel: 761 becomes 380 and 381.
    split->setSizes({extent / 2, extent - extent / 2});
    // Changing a widget's parent hides it, so the splitter and both boxes are shown explicitly.
    split->show();
    box->show();
    addedBox->show();
    if (parent == root_) root_->layoutChildren();
    added->widget()->setFocus(Qt::OtherFocusReason);
    // Remembered at once, so focusedPane() can fall back on the new pane.
    lastFocused_ = added->widget();
    refreshPanes(false);
    return added;
}

QWidget* TerminalWindowController::splitOf(TerminalPane& pane) const {
    return qobject_cast<TerminalSplitView*>(boxOf(pane)->parentWidget());
}

void TerminalWindowController::placeDivider(QWidget* view, double ratio) {
    auto* split = qobject_cast<TerminalSplitView*>(view);
    if (!split || split->count() != 2) return;
    int extent = split->isVertical() ? split->width() : split->height();
    int first = static_cast<int>(std::lround(ratio * extent));
    // The second side gets what the first and the handle leave: with an extent of 1000, a ratio of
    // 0.3 and a handle of 4 the sizes are 300 and 696. A ratio near 1 would make the rest
    // negative, hence the floor at 0.
    split->setSizes({first, std::max(0, extent - first - split->handleWidth())});
}

// Takes a pane out of the tree without closing its session, which the caller has done or which has
// already ended. Removing the last pane closes the whole controller.
void TerminalWindowController::removePane(TerminalPane& pane) {
    // Its session ended: a question about it has nothing left to ask.
    if (std::find(askedAbout_.begin(), askedAbout_.end(), &pane) != askedAbout_.end()) dismissQuestion();
    QWidget* box = boxOf(pane);
    QWidget* parent = box->parentWidget();
    // From here on focus handling and closePane() no longer count the pane as belonging to this
    // window.
    pane.controller = nullptr;
    box->hide();
    box->setParent(nullptr);
    box->deleteLater();
    // Taking the box out leaves its splitter with one child, which moves up into the splitter's
    // place. With A beside a split of B over C, removing C puts B directly beside A and the inner
    // splitter goes.
    if (auto* split = qobject_cast<TerminalSplitView*>(parent); split && split->count() == 1) {
        QWidget* remaining = split->widget(0);
        QWidget* grand = split->parentWidget();
        if (auto* grandSplit = qobject_cast<QSplitter*>(grand)) {
            QList<int> sizes = grandSplit->sizes();
            grandSplit->replaceWidget(grandSplit->indexOf(split), remaining);
            grandSplit->setSizes(sizes);
        } else {
            QRect geometry = split->geometry();
            remaining->setParent(grand);
            remaining->setGeometry(geometry);
        }
        remaining->show();
        split->hide();
        split->setParent(nullptr);
        split->deleteLater();
        root_->layoutChildren();
    }
    std::vector<TerminalPane*> panes = paneViews();
    if (!panes.empty()) {
        panes.front()->widget()->setFocus(Qt::OtherFocusReason);
        lastFocused_ = panes.front()->widget();
        refreshPanes(false);
        // Saved without the pane: after a crash its session must not come back here.
        terminals_.layoutChanged();
        return;
    }
    // No sessions are left to ask about, so a closeTab() or windowClosing() that still arrives
    // goes straight to closeNow().
    detaching_ = true;
    closeNow();
}

// Applies the current frame settings to every pane. With `relayout` the splitters take them over
// too and all boxes are laid out again; without it only the pane styling and the base colour
// change.
void TerminalWindowController::refreshPanes(bool relayout) {
    std::vector<TerminalPane*> panes = paneViews();
    TerminalPane* focused = focusedPane();
    bool single = panes.size() < 2;
    TerminalFrames frames = TerminalFrames::read(terminals_.frameDefaults(), terminals_.framesOverride());
    root_->setFrames(frames);
    for (TerminalPane* pane : panes) {
        auto* box = qobject_cast<TerminalPaneBox*>(pane->widget()->parentWidget());
        if (!box) continue;
        // The focused pane, and a lone one, wear the ring and the header only among others.
        if (pane == focused || single) box->apply(frames.framesEnabled && !single, frames.framesEnabled && !single, false, frames);
        else box->apply(false, frames.framesEnabled, frames.dimInactive, frames);
    }
    if (focused) {
        Rgb b = focused->backgroundColor(), f = focused->foregroundColor();
        QColor bg(b.red, b.green, b.blue), fg(f.red, f.green, f.blue);
        // The base follows the focused pane's colours, so it has to be set again whenever the
        // focus moves.
        root_->setBase(frames.framesEnabled ? blendColor(bg, fg, 0.07) : bg);
    }
    if (relayout) {
        root_->layoutChildren();
        for (auto* split : root_->findChildren<TerminalSplitView*>()) split->setFrames(frames);
        for (auto* box : root_->findChildren<TerminalPaneBox*>()) box->layoutContents();
    }
}

std::optional<TerminalLayout::Node> TerminalWindowController::layoutNode() const { return nodeOf(root_->child()); }

// Returns nothing when the owner cancels, and `end` without asking when nothing is busy. Up to two
// questions are asked, first about multiplexer terminals, then about ordinary programs; the answer
// to the second decides for the ordinary sessions.
std::optional<TerminalWindowController::CloseChoice> TerminalWindowController::confirmClose(
    const std::vector<TerminalPane*>& panes) {
    // Busy programs count in the ordinary panes only; a multiplexer terminal is asked
    // about once per address, and only when this application started it.
    std::vector<std::string> running;
    std::vector<QuilloTerminal> started;
    QuilloModel* quillo = terminals_.options().quillo;
    for (TerminalPane* pane : panes) {
        std::optional<Term::TermSessionInfo> info;
        if (pane->session) info = terminals_.sessionInfo(*pane->session);
        std::optional<std::string> address = info ? info->quilloAddress() : std::nullopt;
        if (!address) {
            if (info && info->foreground) running.push_back(*info->foreground);
            continue;
        }
        if (!quillo) continue;
        const std::vector<QuilloTerminal>& listed = quillo->terminals();
        auto found = std::find_if(listed.begin(), listed.end(), [&](const QuilloTerminal& t) { return t.address == *address; });
        bool seen = std::any_of(started.begin(), started.end(), [&](const QuilloTerminal& t) { return t.address == *address; });
        // A terminal missing from the model's list, or not marked as started here, is left out
        // without a question. Two panes on the same address give one entry.
        if (found != listed.end() && found->vantor.value_or(false) && !seen) started.push_back(*found);
    }
    bool endStarted = false;
    if (!started.empty()) {
        QStringList labels;
        for (const QuilloTerminal& t : started) labels << QString::fromStdString(QuilloMenuTexts::killTitle(t));
        QString message = started.size() == 1 ? QStringLiteral("«") + labels.front() + QStringLiteral("» работает в Quillo")
                                              : QStringLiteral("Работают в Quillo: ") + labels.join(", ");
        // Set before asking, so that removePane() can tell whether a pane that goes is part of the
        // question.
        askedAbout_ = panes;
        CloseChoice choice = askClose(message, quilloInformative());
        // If the controller goes during the question, dismissQuestion() rejects it and the answer
        // is `cancelled`, so this return must come before any member is used.
        if (choice == CloseChoice::cancelled) return std::nullopt;
        endStarted = choice == CloseChoice::end;
        // With no ordinary program left the result is `end` even after the owner chose to keep the
        // terminal: only the session attached to it ends, while the terminal runs on.
        if (running.empty()) {
            if (endStarted) endQuilloTerminals(started);
            return CloseChoice::end;
        }
    }
    if (running.empty()) return CloseChoice::end;
    QString message = running.size() == 1
                          ? QStringLiteral("В этой вкладке работает «") + QString::fromStdString(running.front()) + "»"
                          : QStringLiteral("Работают программы: ") + joinedNames(running).join(", ");
    askedAbout_ = panes;
    CloseChoice choice = askClose(message, closeInformative());
    if (choice == CloseChoice::cancelled) return std::nullopt;
    // Held back until the second question is answered: choosing to end the terminals and then
    // cancelling the second question ends nothing.
    if (endStarted) endQuilloTerminals(started);
    return choice;
}

// The multiplexer's client may take its whole time limit: the model runs it in the
// background, and tells a failure itself.
void TerminalWindowController::endQuilloTerminals(const std::vector<QuilloTerminal>& started) const {
    QuilloModel* quillo = terminals_.options().quillo;
    if (!quillo) return;
    for (const QuilloTerminal& terminal : started) quillo->kill(terminal);
}

// False also when the pane has no session or its information cannot be had. Callers use it to keep
// an attach session from being left in the background.
bool TerminalWindowController::showsQuilloTerminal(const TerminalPane& pane) const {
    if (!pane.session) return false;
    std::optional<Term::TermSessionInfo> info = terminals_.sessionInfo(*pane.session);
    return info && info->quilloAddress();
}

QString TerminalWindowController::quilloInformative() {
    return QStringLiteral("Закрыть только вкладку (терминал продолжит работать в Quillo, его можно снова открыть из "
                          "«Сессии в фоне»), или завершить его?");
}

QString TerminalWindowController::closeInformative() {
    return QStringLiteral("Закрыть и завершить его, или оставить работать в фоне? Сессию в фоне можно снова открыть: "
                          "Tavrin Kelvane → Терминал → Сессии в фоне.");
}

void TerminalWindowController::newTab() { terminals_.openTab(this); }

void TerminalWindowController::splitVertically() {
    if (TerminalPane* pane = focusedPane()) terminals_.split(*pane, true);
}

void TerminalWindowController::splitHorizontally() {
    if (TerminalPane* pane = focusedPane()) terminals_.split(*pane, false);
}

void TerminalWindowController::toggleBroadcast() {
    broadcast_ = !broadcast_;
    // The title carries the broadcast note, so it must be rebuilt with the flag.
    if (window_) window_->refreshTitle();
}

void TerminalWindowController::closePane() {
    TerminalPane* pane = focusedPane();
    if (!pane) return;
    QPointer<TerminalWindowController> self(this);
    QPointer<QWidget> widget = pane->widget();
    // The pane, while it is still in this window: its session may end while the host is
    // asked or the owner answers, and the pane go with it (the window too, when it was
    // its last).
    auto stillHere = [self, widget]() -> TerminalPane* {
        // closed_ is checked as well because closeNow() only schedules the deletion: the
        // controller can still exist after it has closed.
        if (!self || self->closed_ || !widget) return nullptr;
        TerminalPane* p = TerminalPane::of(widget.data());
        return p && p->controller == self.data() ? p : nullptr;
    };
    // What runs in it now, not what ran when the list was last read.
    terminals_.refreshSessions();
    // The pointer from before the refresh may be stale, so the pane is looked up again through its
    // widget, here and after the question.
    if (!(pane = stillHere())) return;
    std::optional<CloseChoice> choice = confirmClose({pane});
    if (!(pane = stillHere()) || !choice) return;
    // The second argument is true when the session is to live on in the background.
    terminals_.close(*pane, *choice == CloseChoice::keepRunning && !showsQuilloTerminal(*pane));
    removePane(*pane);
}

// Closes the tab without a question: ordinary sessions go on in the background, attach sessions of
// multiplexer terminals end.
void TerminalWindowController::detachSession() {
    detaching_ = true;
    for (TerminalPane* pane : paneViews()) terminals_.close(*pane, !showsQuilloTerminal(*pane));
    closeNow();
}

// Returns true when the tab is gone or going and false when it stays open; closeEvent() stops
// closing the window on the first false.
bool TerminalWindowController::closeTab() {
    if (detaching_) {
        closeNow();
        return true;
    }
    QPointer<TerminalWindowController> self(this);
    // What runs in the panes now, not what ran when the list was last read. While the host
    // is asked and the owner answers, sessions may end and their panes go: the tab is gone
    // when the last one went.
    questionDismissed_ = false;
    terminals_.refreshSessions();
    if (!self || closed_) return true;
    std::optional<CloseChoice> choice = confirmClose(paneViews());
    if (!self || closed_) return true;
    // Say two panes are busy and one program ends while the question is open: the question
    // vanishes, and the second one names only the other program. This is done once; if that
    // question is dismissed too, the tab stays open.
    if (!choice && std::exchange(questionDismissed_, false)) {
        // The question closed because a pane it asked about went: the owner still wants the
        // tab closed, and is asked again only about what runs now.
        terminals_.refreshSessions();
        if (!self || closed_) return true;
        choice = confirmClose(paneViews());
        if (!self || closed_) return true;
    }
    if (!choice) return false;
    // Raised before the sessions are closed, so a closeTab() called from within goes to closeNow()
    // and does not ask again.
    detaching_ = true;
    // A multiplexer terminal's attach session always ends; whether the terminal itself
    // ends was settled by the question about it.
    for (TerminalPane* pane : paneViews())
        terminals_.close(*pane, *choice == CloseChoice::keepRunning && !showsQuilloTerminal(*pane));
    closeNow();
    return true;
}

// The way out when the application quits: nothing is asked, and each session is closed with the
// flag that keeps it running. If detaching_ is already up, the sessions have been dealt with and
// only closeNow() remains.
void TerminalWindowController::windowClosing() {
    if (!detaching_) {
        if (!terminals_.quitting()) terminals_.quit();
        for (TerminalPane* pane : paneViews()) terminals_.close(*pane, true);
        detaching_ = true;
    }
    closeNow();
}

// Tears down at once, without telling terminals_ and without waiting for the event loop. The
// controller is deleted on return, so the caller must not use it again.
void TerminalWindowController::discard() {
    closed_ = true;
    dismissQuestion();
    detaching_ = true;
    if (TerminalTabWindow* window = window_) {
        window->takeController(*this);
        if (window->controllers().empty()) {
            window->closingByItself = true;
            delete window;
        }
    }
    window_ = nullptr;
    delete this;
}

// The common end of the closing paths. It leaves the sessions alone, so they must be dealt with
// before.
void TerminalWindowController::closeNow() {
    if (closed_) return;
    // Set first, because closing the window and telling terminals_ can lead back here; a second
    // call then returns at once.
    closed_ = true;
    dismissQuestion();
    TerminalTabWindow* window = window_;
    if (window) {
        window->takeController(*this);
        // Other tabs keep the window open; it goes only with its last controller.
        if (window->controllers().empty()) {
            // Makes closeEvent() accept the close without asking anything.
            window->closingByItself = true;
            window->close();
            window->deleteLater();
        }
    }
    window_ = nullptr;
    terminals_.controllerClosed(*this);
    // Deleted later, since callers such as closeTab() and removePane() are still running on this
    // object.
    deleteLater();
}

// Moves the focus to the best pane in a direction, where dx 1 is right and dy 1 is up. With no
// pane that way it beeps and the focus stays.
void TerminalWindowController::selectPane(int dx, int dy) {
    TerminalPane* current = focusedPane();
    if (!current) return;
    auto centre = [this](TerminalPane* p) {
        QWidget* w = p->widget();
        QPointF c = QPointF(w->mapTo(root_, QPoint(0, 0))) + QPointF(w->width() / 2.0, w->height() / 2.0);
        return QPointF(c.x(), -c.y());  // y grows upwards
    };
    QPointF c = centre(current);
    TerminalPane* best = nullptr;
    double bestScore = std::numeric_limits<double>::infinity();
    for (TerminalPane* p : paneViews()) {
        if (p == current) continue;
        QPointF d = centre(p) - c;
        double along = dx * d.x() + dy * d.y();
        double across = std::abs(d.y() * dx) + std::abs(d.x() * dy);
        // Distance sideways counts double. Going right, a pane 400 away on the same level scores
        // 400, while one 300 away but 100 lower scores 500 and loses. Panes level with the current
        // one or behind it have `along` of at most 1 and are ruled out.
        double score = along > 1 ? along + 2 * across : std::numeric_limits<double>::infinity();
        if (score < bestScore) {
            bestScore = score;
            best = p;
        }
    }
    if (!best) {
        QApplication::beep();
        return;
    }
    best->widget()->setFocus(Qt::OtherFocusReason);
    lastFocused_ = best->widget();
    focusChanged();
}

const void* TerminalWindowController::groupKey() const { return window_.data(); }

TerminalLayout::Frame TerminalWindowController::frame() const {
    if (!window_) return {};
    QRect g = window_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void TerminalWindowController::setFrame(const TerminalLayout::Frame& f) {
    if (!window_ || f.width <= 0 || f.height <= 0) return;
    // Inside the free area of the screen it was on; one that is gone shows the window, at
    // no more than the screen holds, in the middle of the screen.
    if (!restoreInsideScreen(*window_, QRect(f.x, f.y, f.width, f.height))) {
        resizeInsideScreen(*window_, QSize(f.width, f.height));
        centreOnScreen(*window_);
    }
    // The root takes its new size here, so the panes can be laid out at once rather than after the
    // window's next layout pass.
    root_->resize(window_->tabs()->contentsRect().size());
    root_->layoutChildren();
}

// Being in the active window is not enough: this controller's tab must also be the selected one.
bool TerminalWindowController::isKey() const {
    return window_ && window_->isActiveWindow() && window_->current() == this;
}

bool TerminalWindowController::isVisible() const { return window_ && window_->isVisible(); }

// Moves the other controller's tab into this window. Nothing happens when this one has no window
// or both share one already.
void TerminalWindowController::addTab(TerminalWindowController& other) {
    if (!window_ || other.window_ == window_) return;
    TerminalTabWindow* old = other.window_;
    if (old) {
        old->takeController(other);
        if (old->controllers().empty()) {
            // The old window is empty now and must close without asking about sessions, which live
            // on in the new one.
            old->closingByItself = true;
            old->close();
            old->deleteLater();
        }
    }
    other.window_ = window_;
    window_->addController(other);
}

bool TerminalWindowController::tabOrderPrecedes(const TerminalWindowController& a, const TerminalWindowController& b) {
    // Controllers in different windows have no order between them, so both directions give false.
    if (!a.window_ || !b.window_ || a.window_ != b.window_) return false;
    QTabWidget* tabs = a.window_->tabs();
    int i = std::max(0, tabs->indexOf(a.root_)), j = std::max(0, tabs->indexOf(b.root_));
    return i < j;
}

// Acts only when a pane's own widget has the focus. Anything else leaves the title and
// lastFocused_ as they were, so the last pane is still known.
void TerminalWindowController::focusChanged() {
    TerminalPane* pane = nullptr;
    QWidget* focus = window_ ? window_->focusWidget() : nullptr;
    for (TerminalPane* p : paneViews())
        if (focus && p->widget() == focus) pane = p;
    if (!pane) return;
    lastFocused_ = pane->widget();
    title_ = pane->hostTitle.empty() ? QStringLiteral("Терминал") : QString::fromStdString(pane->hostTitle);
    if (window_) window_->refreshTitle();
    // A tab in the background or in an inactive window must not claim the focused session.
    if (isKey() && pane->session) terminals_.setFocusedSession(pane->session);
    refreshPanes(false);
}

void TerminalWindowController::paneTitleChanged(TerminalPane& pane) {
    // The tab shows the focused pane's title; changes in the other panes wait until focusChanged()
    // reads hostTitle.
    if (focusedPane() != &pane) return;
    title_ = pane.hostTitle.empty() ? QStringLiteral("Терминал") : QString::fromStdString(pane.hostTitle);
    if (window_) window_->refreshTitle();
}

void TerminalWindowController::becameKey() {
    if (TerminalPane* pane = focusedPane(); pane && pane->session) terminals_.setFocusedSession(pane->session);
    // The answer is not used here, hence the empty callback.
    terminals_.listSessions([](const std::vector<Term::TermSessionInfo>&) {});
}

TerminalTabWindow::TerminalTabWindow(bool isHotkey, Terminals& terminals)
    : terminals_(terminals), tabs_(new QTabWidget(this)), isHotkey_(isHotkey) {
    setWindowTitle(QStringLiteral("Терминал"));
    // Closing only hides the window; the controllers delete it themselves once its last tab is
    // gone.
    setAttribute(Qt::WA_DeleteOnClose, false);
    tabs_->setDocumentMode(true);
    tabs_->setTabBarAutoHide(true);
    tabs_->setTabsClosable(true);
    setCentralWidget(tabs_);
    if (isHotkey) {
        // Over the top half of the screen's free area, above other windows, on every
        // desktop (asked for each time it is shown).
        setWindowFlag(Qt::WindowStaysOnTopHint);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            setGeometry(area.x(), area.y(), area.width(), area.height() / 2);
        }
    }
    TerminalCommands::install(*this);
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this] { refreshTitle(); });
    QObject::connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        for (TerminalWindowController* c : controllers())
            if (tabs_->indexOf(c->root()) == index) {
                c->closeTab();
                // Leaves the loop at once, as closeTab() may have changed the tabs and ended this
                // controller.
                return;
            }
    });
}

// Lists the controllers in tab order. The result is a copy of plain pointers, so it holds up when
// tabs are removed but does not show that a controller has been deleted.
std::vector<TerminalWindowController*> TerminalTabWindow::controllers() const {
    std::vector<TerminalWindowController*> out;
    for (int i = 0; i < tabs_->count(); ++i) {
        QVariant v = tabs_->widget(i)->property("terminalController");
        if (auto* c = static_cast<TerminalWindowController*>(v.value<void*>())) out.push_back(c);
    }
    return out;
}

void TerminalTabWindow::addController(TerminalWindowController& controller) {
    // The property must be there before addTab(), since adding the first tab changes the current
    // one and refreshTitle() then looks for the controller.
    controller.root()->setProperty("terminalController", QVariant::fromValue(static_cast<void*>(&controller)));
    tabs_->addTab(controller.root(), controller.title());
    refreshTitle();
}

void TerminalTabWindow::takeController(TerminalWindowController& controller) {
    int index = tabs_->indexOf(controller.root());
    if (index >= 0) tabs_->removeTab(index);
    // removeTab() does not delete the page, and clearing the parent gives it back to the
    // controller, so it outlives this window.
    controller.root()->setParent(nullptr);
    refreshTitle();
}

TerminalWindowController* TerminalTabWindow::current() const {
    QWidget* w = tabs_->currentWidget();
    return w ? static_cast<TerminalWindowController*>(w->property("terminalController").value<void*>()) : nullptr;
}

void TerminalTabWindow::refreshTitle() {
    for (TerminalWindowController* c : controllers()) tabs_->setTabText(tabs_->indexOf(c->root()), c->title());
    TerminalWindowController* c = current();
    // The window is always found as "Терминал"; the focused pane's title stands before it.
    QString title = QStringLiteral("Терминал");
    if (c && c->title() != title) title = c->title() + QStringLiteral(" — ") + title;
    // With the title "vim" and broadcast on, the window reads "vim — Терминал — Ввод во все
    // панели".
    if (c && c->broadcast()) title += QStringLiteral(" — Ввод во все панели");
    setWindowTitle(title);
}

// Closes in one of three ways: at once when the last tab has already gone, without questions when
// the application quits, and otherwise tab by tab with the owner's consent.
void TerminalTabWindow::closeEvent(QCloseEvent* event) {
    if (closingByItself) {
        if (terminals_.terminalDeactivated) terminals_.terminalDeactivated();
        event->accept();
        return;
    }
    if (terminals_.quitting()) {
        for (TerminalWindowController* c : controllers()) c->windowClosing();
        event->accept();
        return;
    }
    // Closing a tab waits for the host and the owner, meanwhile other tabs may go.
    std::vector<QPointer<TerminalWindowController>> tabs;
    // Held as QPointers because a tab may be deleted while an earlier one is asking; it then reads
    // as null and is passed over.
    for (TerminalWindowController* c : controllers()) tabs.emplace_back(c);
    for (const QPointer<TerminalWindowController>& c : tabs) {
        // One refusal keeps the window open with the tabs that are left; tabs closed before it
        // stay closed.
        if (c && !c->closeTab()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TerminalTabWindow::showEvent(QShowEvent* event) {
    // Sent just before the window is mapped, where the window manager reads what it asks.
    if (isHotkey_ && !event->spontaneous() && !testAttribute(Qt::WA_DontShowOnScreen)) askForAllDesktops(*this);
    QMainWindow::showEvent(event);
}

void TerminalTabWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Other state changes arrive here as well; only gaining or losing activation matters to
    // terminals_.
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        if (terminals_.terminalActivated) terminals_.terminalActivated(static_cast<std::uintptr_t>(winId()));
        if (TerminalWindowController* c = current()) c->becameKey();
    } else if (terminals_.terminalDeactivated) {
        terminals_.terminalDeactivated();
    }
}
