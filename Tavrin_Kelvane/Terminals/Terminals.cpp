/*
 * Keeps the tabs' panes joined to the sessions of the session host over one connection. Commands
 * open or change a window, then send a control message; the host's answers come back through
 * handle(), which pairs them with panes through `pending` (creates not yet answered) and `views`
 * (session to the panes showing it). Frames arrive on a reading thread and are queued to the GUI
 * thread, where the shared state is changed. Session lists answer whoever waits in `listWaiters_`.
 * The same state is rebuilt after a lost connection and from a saved layout, and both routes look
 * for sessions the host still has.
 */
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include "TermCore/Host/EventLoop.hpp"
#include "TermCore/Host/TermConnection.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"
#include "Tavrin_Kelvane/Terminals/RenameSessionView.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalCommandPalette.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <iostream>
#include <set>

using Term::TermFrame;
using Term::TermMessage;

// The hooks set here are defaults that can be replaced after construction. The lambdas capture
// `this`, including the one stored in `profiles_`, which is held by reference and so has to be
// unhooked in the destructor.
Terminals::Terminals(Options options, TerminalProfiles& profiles, UserDefaults defaults)
    : options_(std::move(options)), profiles_(profiles), defaults_(std::move(defaults)),
      waiting_(std::make_shared<std::atomic<std::size_t>>(0)),
      menuActions_(std::make_unique<TerminalMenuActions>(*this)),
      palette_(std::make_unique<TerminalCommandPalette>(*this)) {
    askName = askSessionName;
    openQuillo = [this](const QuilloTerminal& terminal, bool observe) { openQuilloTerminal(terminal, observe); };
    startQuillo = [this](const std::optional<std::string>& agent) { startQuilloTerminal(agent, std::nullopt); };
    // The first `message` is the box's window title, the second its main text. exec() runs
    // modally, so the caller goes on once the box has been answered.
    showAlert = [](const QString& message, const QString& informative) {
        QMessageBox box(QMessageBox::Warning, message, message);
        box.setInformativeText(informative);
        box.exec();
    };
    // Lets a changed profile reach the open panes: those using it get it again, each with the
    // scheme that results from its own override.
    profiles_.reapply = [this](const TerminalProfile& profile) {
        for (TerminalPane* pane : allPanes())
            if (pane->profileID == profile.id)
                pane->apply(profile, profiles_.scheme(profiles_.schemeNameFor(profile, pane->schemeOverride)));
    };
}

// Takes things down in order of dependence: hook, windows, connection, event loop. The windows are
// discarded from a copy of the list, so a controllerClosed() arriving meanwhile could erase from
// `controllers_` without upsetting the loop.
Terminals::~Terminals() {
    profiles_.reapply = nullptr;
    // The windows cannot outlive the client they call.
    for (TerminalWindowController* c : std::vector<TerminalWindowController*>(controllers_)) c->discard();
    controllers_.clear();
    // The callback goes before close(), so that a deliberate close is not reported as a lost
    // connection and no reattach is scheduled.
    if (connection_) {
        connection_->onClose = nullptr;
        connection_->close();
    }
    // The connection was made on `loop_` and refers to it, so it is released first.
    connection_.reset();
    loop_.reset();
}

bool Terminals::hostAnswers() const { return Term::TermHostLauncher::answers(options_.socketPath); }

// Can be called before any operation that needs the host: with a connection it returns true at
// once. Otherwise it has the launcher see to a running host, connects, and sends "hello" ahead of
// any other message. False leaves `connection_` empty, so a later call tries again.
bool Terminals::connect() {
    if (connection_) return true;
    if (!options_.tool) return false;
    if (!Term::TermHostLauncher::ensureRunning(options_.tool->string(), options_.socketPath, options_.startTimeout))
        return false;
    if (!loop_) loop_ = std::make_unique<Term::EventLoop>("term-client");
    auto connection = Term::TermConnection::connect(options_.socketPath, *loop_);
    if (!connection) return false;
    QPointer<Terminals> self(this);
    // The callbacks are stored in the connection itself; a shared pointer captured there would
    // keep it alive for good.
    std::weak_ptr<Term::TermConnection> weakConnection = connection;
    std::shared_ptr<std::atomic<std::size_t>> waiting = waiting_;
    connection->onFrame = [self, weakConnection, waiting](TermFrame frame) {
        // On the reading thread: counted, then handed to the GUI thread in order.
        std::size_t size = frame.bytes.size();
        // fetch_add returns the count before this frame, so the size is added again to get the new
        // total. Were the limit 100, with 80 bytes waiting and 30 arriving, 110 exceeds it and
        // reading pauses until the GUI thread catches up.
        if (waiting->fetch_add(size) + size > readPauseBytes) {
            if (auto c = weakConnection.lock()) c->pauseReading(true);
        }
        // Queued on the application object, not on this one, so the bytes are still subtracted
        // when the client has gone in the meantime. The counter is shared for the same reason.
        QMetaObject::invokeMethod(
            qApp,
            [self, weakConnection, waiting, size, frame = std::move(frame)]() mutable {
                // Reading resumes just when the total crosses back over the limit. Were the limit
                // 100, going from 110 by 30 to 80 resumes it; going on from 80 to 50 does nothing.
                std::size_t before = waiting->fetch_sub(size);
                if (before > readPauseBytes && before - size <= readPauseBytes) {
                    if (auto c = weakConnection.lock()) c->pauseReading(false);
                }
                // A frame still queued from an earlier connection is dropped here, so it cannot be
                // taken for an answer on the present one.
                auto c = weakConnection.lock();
                if (!self || !c || self->connection_ != c) return;
                self->handle(frame);
            },
            Qt::QueuedConnection);
    };
    // Passes through the GUI thread like the frames do, with the same test that the closed
    // connection is still the current one.
    connection->onClose = [self, weakConnection] {
        QMetaObject::invokeMethod(
            qApp,
            [self, weakConnection] {
                auto c = weakConnection.lock();
                if (self && c && self->connection_ == c) self->connectionLost();
            },
            Qt::QueuedConnection);
    };
    // Started after both callbacks are in place. The queued handlers compare with `connection_`,
    // which is set before control returns to the event loop, so even a frame read at once finds
    // its connection current.
    connection->start();
    connection_ = connection;
    TermMessage hello = Term::controlMessage("hello");
    hello.client = options_.clientName;
    send(hello);
    return true;
}

// Without a connection the message is dropped without notice. Callers that need it delivered call
// connect() first.
void Terminals::send(const TermMessage& message) {
    if (connection_) connection_->send(TermFrame::control(message));
}

void Terminals::sendInput(const std::string& session, std::string bytes) {
    if (connection_) connection_->send(TermFrame::input(session, std::move(bytes)));
}

// The completion runs at once with an empty list when no host answers; otherwise it waits for the
// next "sessions" message. It may therefore run before this call returns or much later, so what it
// captures has to allow for both.
void Terminals::listSessions(ListCompletion completion) {
    if (!connection_) {
        // Asks whether a host answers before connect(), because connect() would go on to the
        // launcher, and a mere listing is no reason to start a host.
        if (!hostAnswers() || !connect()) {
            completion({});
            return;
        }
    }
    listWaiters_.push_back(std::move(completion));
    send(Term::controlMessage("list"));
}

// Waits for a fresh list in a nested event loop and returns whether it came within
// `freshListLimit`. False means `sessions_` may be out of date. Other queued work runs during the
// wait, so callers should expect panes and windows to have changed.
bool Terminals::refreshSessions() {
    if (!connection_) return false;
    QEventLoop loop;
    // After a timeout the waiter stays in `listWaiters_` and may run when this frame is gone.
    // Hence the guarded pointer to the local loop and the shared flag, in place of plain
    // references.
    QPointer<QEventLoop> waiting(&loop);
    auto answered = std::make_shared<bool>(false);
    listWaiters_.push_back([answered, waiting](const std::vector<Term::TermSessionInfo>&) {
        *answered = true;
        if (waiting) waiting->quit();
    });
    send(Term::controlMessage("list"));
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(freshListLimit);
    // A lost connection keeps its waiters for the next one: the wait ends with it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [this, &loop] {
        if (!connection_) loop.quit();
    });
    watch.start(50);
    // User input is held back during the wait, so no click or key starts another command in the
    // middle of this one.
    if (!*answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *answered;
}

// Makes a controller with one pane and lists it, but neither shows it nor gives it a session.
// Callers present() it first and then create or attach. Returns null when no host could be
// reached, after calling `startFailed` if there is one.
TerminalWindowController* Terminals::openWindow(bool isHotkey) {
    if (!connect()) {
        if (options_.startFailed) options_.startFailed();
        return nullptr;
    }
    auto* controller = new TerminalWindowController(*this, isHotkey, options_.makePane(*this));
    controllers_.push_back(controller);
    return controller;
}

void Terminals::applyProfile(TerminalPane& pane, const TerminalProfile& profile) {
    pane.apply(profile, profiles_.scheme(profiles_.schemeNameFor(profile, pane.schemeOverride)));
}

void Terminals::applyProfileOf(TerminalPane& pane) { applyProfile(pane, profiles_.profile(pane.profileID)); }

void Terminals::createSession(TerminalPane& pane, const TerminalProfile& profile, const std::optional<std::string>& cwd) {
    applyProfile(pane, profile);
    // The window's colours follow its pane's scheme.
    if (pane.controller) pane.controller->refreshPanes(false);
    // A create that could not reach a host would leave the pane waiting for an answer
    // that belongs to some later create: connect first, and without a host tell the pane.
    if (!connect()) {
        pane.feedText(stoppedNotice);
        return;
    }
    // A "created" answer does not say which pane asked, so panes are matched first in, first out:
    // after creates for A and B, the first answer goes to A. The pane therefore has to be queued
    // before the message is sent, and in the same order.
    pending.push_back(&pane);
    auto [cols, rows] = pane.cells();
    TermMessage m = Term::controlMessage("create");
    m.cols = cols;
    m.rows = rows;
    m.cwd = cwd;
    // An empty profile command is left out of the message rather than sent as an empty string.
    if (!profile.command.empty()) m.command = profile.command;
    send(m);
}

// Shows an existing session in a pane. The pane joins `views` at once, but with `awaitingAttach`
// set it gets no output until the host's "attached" arrives. Several panes may show one session.
void Terminals::attach(TerminalPane& pane, const std::string& session, const std::optional<std::string>& profileID) {
    applyProfile(pane, profiles_.profile(profileID));
    if (pane.controller) pane.controller->refreshPanes(false);
    pane.session = session;
    pane.awaitingAttach = true;
    views[session].push_back(&pane);
    if (pane.controller && pane.controller->isKey() && pane.controller->focusedPane() == &pane)
        setFocusedSession(session);
    auto [cols, rows] = pane.cells();
    TermMessage m = Term::controlMessage("attach", session);
    m.cols = cols;
    m.rows = rows;
    send(m);
}

// Finds the folder for a new session. "reuse" takes that of the neighbouring pane, if there is
// one; "path" takes the profile's own. With HOME at /home/u, "~/src" becomes "/home/u/src". In
// other cases, an empty path included, no folder is sent.
std::optional<std::string> Terminals::startFolder(const TerminalProfile& profile, const TerminalPane* beside) const {
    if (profile.directory == "reuse") return beside ? beside->cwd : std::nullopt;
    if (profile.directory == "path" && !profile.directoryPath.empty()) {
        std::string path = profile.directoryPath;
        if (path.front() == '~') {
            const char* home = std::getenv("HOME");
            path = std::string(home ? home : "") + path.substr(1);
        }
        return path;
    }
    return std::nullopt;
}

TerminalWindowController* Terminals::openTab(TerminalWindowController* beside) {
    // Read before the new window opens, so it is the pane the user came from that decides the
    // profile and the folder.
    TerminalPane* reference = beside ? beside->focusedPane() : nullptr;
    TerminalWindowController* controller = openWindow(false);
    if (!controller) return nullptr;
    const TerminalProfile& profile = profiles_.profile(reference ? reference->profileID : std::nullopt);
    const std::optional<std::string> folder = startFolder(profile, reference);
    if (beside) beside->addTab(*controller);
    // Shown before the session is made: a pane has its size only once its window is laid
    // out on the screen, and the shell starts at that size.
    controller->present();
    createSession(*controller->paneViews().front(), profile, folder);
    return controller;
}

void Terminals::split(TerminalPane& pane, bool vertical) {
    TerminalWindowController* controller = pane.controller;
    if (!controller) return;
    const TerminalProfile profile = profiles_.profile(pane.profileID);
    TerminalPane* added = controller->splitPane(pane, vertical);
    if (!added) return;
    // Set before createSession(), which applies the profile with this override; the new pane then
    // starts in the colours of the one it was split from.
    added->schemeOverride = pane.schemeOverride;
    createSession(*added, profile, startFolder(profile, &pane));
}

// Ends a pane's link to its session. A session is killed just when its last pane closes without
// `detach`: with two panes on one session, closing the first sends "detach" and closing the second
// sends "kill". A pane without a session sends nothing.
void Terminals::close(TerminalPane& pane, bool detach) {
    pending.erase(std::remove(pending.begin(), pending.end(), &pane), pending.end());
    if (pane.session) {
        auto found = views.find(*pane.session);
        bool shared = false;
        if (found != views.end()) {
            auto& list = found->second;
            list.erase(std::remove(list.begin(), list.end(), &pane), list.end());
            shared = !list.empty();
            if (!shared) views.erase(found);
        }
        send(Term::controlMessage(shared || detach ? "detach" : "kill", pane.session));
    }
    // The layout is saved once the pane has left its window (or the window has closed).
}

// The controller leaves the list before the layout is saved, so the saved layout no longer has it.
// During quitting nothing is saved, which keeps the layout quit() wrote. Forgetting the hotkey
// controller makes the next toggle open a new one.
void Terminals::controllerClosed(TerminalWindowController& controller) {
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), &controller), controllers_.end());
    if (!quitting_) layoutChanged();
    if (hotkeyController_ == &controller) hotkeyController_ = nullptr;
}

// A half-restored layout, or one shrinking as the windows close at quitting, must not replace the
// saved one.
void Terminals::layoutChanged() {
    if (restoring_ || quitting_) return;
    saveLayout();
}

// Writes the windows in tab order, without the hotkey window and without tabs that give no layout
// node. A failed save is reported on the error stream and the program goes on.
void Terminals::saveLayout() {
    Layout layout;
    std::vector<TerminalWindowController*> ordered;
    for (TerminalWindowController* c : controllers_)
        if (!c->isHotkey()) ordered.push_back(c);
    // Stable: a controller moves forward only past neighbours it precedes in one tab group.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        for (std::size_t j = i; j > 0 && TerminalWindowController::tabOrderPrecedes(*ordered[j], *ordered[j - 1]); --j)
            std::swap(ordered[j], ordered[j - 1]);
    }
    // Group keys are pointers, meaningless in the next run, so each group is saved as the position
    // of its key in order of first appearance: windows with keys A, B, A get 0, 1, 0.
    std::vector<const void*> groups;
    for (TerminalWindowController* c : ordered) {
        std::optional<Layout::Node> node = c->layoutNode();
        if (!node) continue;
        const void* key = c->groupKey();
        auto found = std::find(groups.begin(), groups.end(), key);
        // For a new key `found` is the end, so the distance equals the present size, which is just
        // the position the push_back below gives it.
        std::int64_t group = found - groups.begin();
        if (found == groups.end()) groups.push_back(key);
        layout.windows.push_back({Layout::frameText(c->frame()), group, *node});
    }
    try {
        layout.save(defaults_);
    } catch (const DefaultsError& e) {
        std::cerr << "tavrin-kelvane: the terminal layout was not saved: " << e.what() << '\n';
    }
}

void Terminals::restoreLayout() {
    std::optional<Layout> layout = Layout::load(defaults_);
    if (!layout || !controllers_.empty()) return;
    QPointer<Terminals> self(this);
    // The answer may come later, so the layout is captured by value. rebuildLayout() tests again
    // for open windows, as one may have been opened during the wait.
    listSessions([self, layout = *layout](const std::vector<Term::TermSessionInfo>& sessions) {
        if (self) self->rebuildLayout(layout, sessions);
    });
}

// Rebuilds what still has a running session: each saved tree is pruned to the ids in the list, and
// a window with nothing left is skipped. For each window the order is frame, splits, tab group,
// show, dividers, attach, since each pane's size depends on the steps before its attach.
void Terminals::rebuildLayout(const Layout& layout, const std::vector<Term::TermSessionInfo>& sessions) {
    if (!controllers_.empty()) return;
    std::set<std::string> ids;
    for (const auto& s : sessions) ids.insert(s.id);
    // Holds back the saves that layoutChanged() would make while windows are still being added;
    // one save follows at the end.
    restoring_ = true;
    std::map<std::int64_t, TerminalWindowController*> groups;
    for (const Layout::Window& saved : layout.windows) {
        std::optional<Layout::Node> node = saved.root.pruned(ids);
        if (!node) continue;
        TerminalWindowController* controller = openWindow(false);
        if (!controller) continue;
        controller->setFrame(Layout::frameFromText(saved.frame));
        rebuildNode(*node, *controller->paneViews().front(), *controller);
        // The first window restored for a group number stands for the group, and later ones with
        // that number join it as tabs.
        auto found = groups.find(saved.group);
        if (found != groups.end()) found->second->addTab(*controller);
        else groups[saved.group] = controller;
        controller->present();
        for (const auto& [split, ratio] : dividers_)
            if (split) TerminalWindowController::placeDivider(split.data(), ratio);
        dividers_.clear();
        // Attached once the window stands at its final size, so each session has its pane's.
        std::vector<Attachment> attachments = std::move(attachments_);
        attachments_.clear();
        for (const Attachment& a : attachments) {
            // Panes are remembered by their widgets through guarded pointers, so one that went
            // while the window was being shown is found missing and passed over.
            TerminalPane* pane = a.pane ? TerminalPane::of(a.pane.data()) : nullptr;
            if (pane) attach(*pane, a.session, a.profile);
        }
    }
    restoring_ = false;
    saveLayout();
}

// Grows the saved tree out of one pane. A leaf notes which session belongs in the pane; a split
// divides the pane, keeps the first child in it and gives the second to the added one. For a split
// of A and (B over C), the pane takes A, the added pane B, and a further one C.
void Terminals::rebuildNode(const Layout::Node& node, TerminalPane& pane, TerminalWindowController& controller) {
    if (const auto* p = std::get_if<Layout::Pane>(&node.value)) {
        attachments_.push_back({pane.widget(), p->session, p->profile});
        return;
    }
    const auto& s = std::get<Layout::Split>(node.value);
    TerminalPane* added = controller.splitPane(pane, s.vertical);
    if (!added) return;
    // The split that holds the two, taken before the children split further.
    QPointer<QWidget> split = controller.splitOf(pane);
    rebuildNode(*s.first, pane, controller);
    rebuildNode(*s.second, *added, controller);
    // Placed once the window is shown at its final size; inner splits first.
    dividers_.push_back({split, s.ratio});
}

// The active tab of the active window comes first; failing that, the earliest opened tab that is
// visible; null when there is neither.
TerminalWindowController* Terminals::currentController() const {
    for (TerminalWindowController* c : controllers_)
        if (c->isKey()) return c;
    for (TerminalWindowController* c : controllers_)
        if (c->isVisible()) return c;
    return nullptr;
}

// Sessions in the last list received that no pane shows. Multiplexer terminals, known by their
// address, are left out even when unshown.
std::vector<Term::TermSessionInfo> Terminals::unshownSessions() const {
    std::vector<Term::TermSessionInfo> out;
    for (const Term::TermSessionInfo& s : sessions_) {
        auto shown = views.find(s.id);
        if (s.quilloAddress() || (shown != views.end() && !shown->second.empty())) continue;
        out.push_back(s);
    }
    return out;
}

std::optional<Term::TermSessionInfo> Terminals::sessionInfo(const std::string& id) const {
    for (const auto& s : sessions_)
        if (s.id == id) return s;
    return std::nullopt;
}

std::vector<TerminalPane*> Terminals::allPanes() const {
    std::vector<TerminalPane*> panes;
    for (TerminalWindowController* c : controllers_) {
        auto list = c->paneViews();
        panes.insert(panes.end(), list.begin(), list.end());
    }
    return panes;
}

void Terminals::refreshSchemes() {
    for (TerminalPane* pane : allPanes()) applyProfile(*pane, profiles_.profile(pane->profileID));
}

void Terminals::handle(const TermFrame& frame) {
    if (frame.kind == TermFrame::Kind::input) return;
    if (frame.kind == TermFrame::Kind::output) {
        auto found = views.find(frame.session);
        if (found == views.end()) return;
        // Walked as a copy, so the loop holds even if feeding a pane leads to a change in `views`.
        for (TerminalPane* pane : std::vector<TerminalPane*>(found->second)) {
            if (pane->awaitingAttach) continue;
            pane->feedOutput(frame.bytes);
            pane->invalidateAccessibility();
        }
        return;
    }
    const TermMessage& m = frame.message;
    if (m.op == "created") {
        // With nobody waiting the answer is ignored; `pending` is emptied, for one, when the
        // connection is lost.
        if (!m.session || pending.empty()) return;
        TerminalPane* pane = pending.front();
        pending.erase(pending.begin());
        pane->session = m.session;
        views[*m.session].push_back(pane);
        // The pane may have been laid out anew while the host made the session (its window
        // placed, resized or split meanwhile), and a pane without a session sends no size:
        // the session takes the pane's size now. The host ignores a size it already has.
        auto [cols, rows] = pane->cells();
        TermMessage resize = Term::controlMessage("resize", m.session);
        resize.cols = cols;
        resize.rows = rows;
        send(resize);
        if (pane->controller && pane->controller->isKey() && pane->controller->focusedPane() == pane)
            setFocusedSession(m.session);
        layoutChanged();
    } else if (m.op == "attached" || m.op == "title") {
        if (!m.session) return;
        auto found = views.find(*m.session);
        if (found == views.end()) return;
        // The answer names the session and not the pane, so every pane showing it starts taking
        // output.
        if (m.op == "attached")
            for (TerminalPane* pane : found->second) pane->awaitingAttach = false;
        // Tells the panes how many bytes of replay come next, before any of those bytes arrive. A
        // missing or zero count announces nothing.
        if (m.op == "attached" && m.replay && *m.replay > 0)
            for (TerminalPane* pane : found->second) pane->replayFollows(static_cast<std::size_t>(*m.replay));
        if (!m.title) return;
        for (TerminalPane* pane : found->second) {
            pane->hostTitle = *m.title;
            pane->titleChanged();
        }
    } else if (m.op == "exited") {
        if (!m.session) return;
        // The panes are moved out and the entry erased before any pane is removed, because
        // removePane() may lead back to code that changes `views`.
        std::vector<TerminalPane*> panes;
        auto found = views.find(*m.session);
        if (found != views.end()) {
            panes = std::move(found->second);
            views.erase(found);
        }
        for (TerminalPane* pane : panes)
            if (pane->controller) pane->controller->removePane(*pane);
    } else if (m.op == "error") {
        // Of the host's errors, just this one is shown to the user; it is recognised by how its
        // text begins.
        if (m.error && m.error->starts_with("nothing to keep") && showAlert)
            showAlert(QStringLiteral("Нечего перезапускать"), QStringLiteral("Сначала запустите команду в этой панели."));
    } else if (m.op == "sessions") {
        sessions_ = m.sessions.value_or(std::vector<Term::TermSessionInfo>{});
        // One list answers everyone waiting. The waiters are taken out first, so one that asks for
        // another list while running joins the next round and not this one.
        auto waiters = std::move(listWaiters_);
        listWaiters_.clear();
        Q_EMIT sessionsChanged();
        for (auto& waiter : waiters) waiter(sessions_);
    }
}

// Forgets what belonged to the dead connection but remembers which widgets showed which session,
// then tries again after a delay. Creates not yet answered are dropped, since no answer on a new
// connection would be theirs.
void Terminals::connectionLost() {
    connection_.reset();
    std::map<std::string, std::vector<QPointer<QWidget>>> old;
    for (auto& [session, panes] : views)
        for (TerminalPane* pane : panes) old[session].push_back(pane->widget());
    views.clear();
    pending.clear();
    QPointer<Terminals> self(this);
    QTimer::singleShot(options_.reattachDelay, this, [self, old = std::move(old)]() mutable {
        if (self) self->reconnect(std::move(old));
    });
}

// Brings the panes that are still open back to their sessions. With none left it returns without
// connecting, so no host is started for nothing. The connection may already be back, made by some
// other command during the delay.
void Terminals::reconnect(std::map<std::string, std::vector<QPointer<QWidget>>> old) {
    std::map<std::string, std::vector<TerminalPane*>> kept;
    for (auto& [session, widgets] : old) {
        for (const QPointer<QWidget>& w : widgets) {
            TerminalPane* pane = w ? TerminalPane::of(w.data()) : nullptr;
            if (pane && pane->controller) kept[session].push_back(pane);
        }
    }
    if (kept.empty()) return;
    auto stopAll = [](const std::map<std::string, std::vector<TerminalPane*>>& map) {
        for (const auto& [session, panes] : map)
            for (TerminalPane* pane : panes) pane->feedText(stoppedNotice);
    };
    if (!connection_ && !connect()) {
        stopAll(kept);
        return;
    }
    // The panes are looked up again when the list comes: one may have closed meanwhile.
    std::map<std::string, std::vector<QPointer<QWidget>>> still;
    for (auto& [session, panes] : kept)
        for (TerminalPane* pane : panes) still[session].push_back(pane->widget());
    QPointer<Terminals> self(this);
    listWaiters_.push_back([self, still](const std::vector<Term::TermSessionInfo>& sessions) {
        if (!self) return;
        std::set<std::string> ids;
        for (const auto& s : sessions) ids.insert(s.id);
        for (const auto& [session, widgets] : still) {
            for (const QPointer<QWidget>& w : widgets) {
                TerminalPane* pane = w ? TerminalPane::of(w.data()) : nullptr;
                if (!pane || !pane->controller) continue;
                // A session still in the list is attached again at the pane's present size, after
                // a reset that keeps what the host sends from following on from the old contents.
                // For one no longer there, the pane shows the notice and stays open.
                if (ids.count(session)) {
                    pane->resetTerminal();
                    self->views[session].push_back(pane);
                    auto [cols, rows] = pane->cells();
                    TermMessage m = Term::controlMessage("attach", session);
                    m.cols = cols;
                    m.rows = rows;
                    self->send(m);
                } else {
                    pane->feedText(stoppedNotice);
                }
            }
        }
    });
    send(Term::controlMessage("list"));
}

void Terminals::setFocusedSession(std::optional<std::string> session) {
    // Compared before the move below, which empties `session`.
    bool changed = session != focusedSession_;
    focusedSession_ = std::move(session);
    if (!changed) return;
    Q_EMIT focusedSessionChanged();
    // Asks for a new list so that the title and keep flag looked up for the newly focused session
    // are current.
    if (connection_) send(Term::controlMessage("list"));
}

TerminalWindowController* Terminals::openNewTerminalWindow() {
    TerminalWindowController* c = openWindow(false);
    if (!c) return nullptr;
    // Shown first, so that the session starts at the laid-out pane's size (as below).
    c->present();
    createSession(*c->paneViews().front(), profiles_.defaultProfile(), std::nullopt);
    return c;
}

TerminalWindowController* Terminals::openProfileWindow(const std::string& profileID) {
    const TerminalProfile& profile = profiles_.profile(profileID);
    TerminalWindowController* c = openWindow(false);
    if (!c) return nullptr;
    c->present();
    createSession(*c->paneViews().front(), profile, std::nullopt);
    return c;
}

// Attaches with no profile named and no create sent, as the session already exists.
TerminalWindowController* Terminals::openSessionWindow(const std::string& session) {
    TerminalWindowController* c = openWindow(false);
    if (!c) return nullptr;
    c->present();
    attach(*c->paneViews().front(), session, std::nullopt);
    return c;
}

// Hides the hotkey window just when it is visible, active and on the hotkey tab; in any other
// state it is brought forward, so a window behind others needs one press to appear. Hiding keeps
// the controller and its session for the next press.
void Terminals::toggleHotkeyWindow() {
    if (hotkeyController_ && hotkeyController_->window()) {
        TerminalTabWindow* w = hotkeyController_->window();
        if (w->isVisible() && w->isActiveWindow() && w->current() == hotkeyController_) {
            w->hide();
            if (terminalDeactivated) terminalDeactivated();
            return;
        }
        hotkeyController_->present();
        return;
    }
    TerminalWindowController* c = openWindow(true);
    if (!c) return;
    hotkeyController_ = c;
    c->present();
    createSession(*c->paneViews().front(), profiles_.defaultProfile(), std::nullopt);
}

// Climbs from the focused widget to its window until a pane is found. If there is none, for
// example when focus is in a dialog, the focused session stays as it was.
void Terminals::focusFromActiveWindow() {
    QWidget* window = QApplication::activeWindow();
    QWidget* focus = window ? window->focusWidget() : nullptr;
    for (QWidget* w = focus; w != nullptr && w != window; w = w->parentWidget())
        if (TerminalPane* pane = TerminalPane::of(w)) return setFocusedSession(pane->session);
}

void Terminals::renameFocusedSession() {
    focusFromActiveWindow();
    std::optional<std::string> session = focusedSession_;
    std::optional<Term::TermSessionInfo> info = session ? sessionInfo(*session) : std::nullopt;
    // A multiplexer terminal keeps the title that identifies it.
    if (!session || !info || !connection_ || info->quilloAddress()) {
        QApplication::beep();
        return;
    }
    // No value means the question was cancelled or there is no one to ask; nothing is sent then.
    std::optional<QString> name = askName ? askName(QString::fromStdString(info->title)) : std::nullopt;
    if (!name) return;
    name = RenameSessionView::tidied(*name);
    // Nor may a session take a name that would make it pass for one.
    if (Quillo::addressInSessionTitle(name->toStdString())) {
        QApplication::beep();
        return;
    }
    TermMessage m = Term::controlMessage("rename", session);
    m.title = name->toStdString();
    send(m);
    // Asked for right after the rename, so that `sessions_` takes up the new title.
    send(Term::controlMessage("list"));
}

void Terminals::toggleKeep() {
    focusFromActiveWindow();
    if (!focusedSession_) {
        QApplication::beep();
        return;
    }
    TermMessage m = Term::controlMessage("keep", focusedSession_);
    // The new state is the opposite of the one in the last list. A session missing from that list
    // counts as not kept, so the first toggle asks to keep it.
    m.keep = !focusedSessionKeeps();
    send(m);
}

bool Terminals::focusedSessionKeeps() const {
    std::optional<Term::TermSessionInfo> info = focusedSession_ ? sessionInfo(*focusedSession_) : std::nullopt;
    return info && info->keep;
}

// The layout is saved while all windows are still open, and then the flag stops further saves. In
// the other order layoutChanged() would be silent too early; without the flag each closing window
// would shrink the saved layout. A second call does nothing.
void Terminals::quit() {
    if (quitting_) return;
    saveLayout();
    quitting_ = true;
}
