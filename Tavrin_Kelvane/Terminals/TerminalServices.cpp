/*
 * Wires the terminal subsystem together and tears it down in a matching order. The constructor
 * builds the profile store, then the session-host client that refers to it, then the hot key and
 * the scheme window, which both act on that client. Callbacks tie the client and the hot key to
 * each other, so neither holds the other directly. An event filter on the application object
 * passes quitting and palette changes on to the client. Launch flags end in the same
 * window-opening calls that the rest of the program uses.
 */
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "TavrinDesign/AdaptiveColor.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSchemeWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {
constexpr const char* kDomain = "com.plorva.TavrinVantor";

// Not owned: the first instance registers itself here and its destructor clears the pointer.
TerminalServices* sharedServices = nullptr;

// Opens the document afresh at each call, so the three users in the constructor each own a
// separate object. A failure throws, which ends the constructor.
UserDefaults appDefaults() {
    std::optional<UserDefaults> d = UserDefaults::open(kDomain);
    if (!d) throw DefaultsError("the application's settings document cannot be opened");
    return std::move(*d);
}
}  // namespace

TerminalServices::TerminalServices(std::optional<std::filesystem::path> tool) {
    // The store gets a question to ask, not a fixed answer: the palette is read whenever the
    // lambda runs, so it follows a later switch between light and dark.
    profiles_ = std::make_unique<TerminalProfiles>(appDefaults(), [] {
        return TavrinDesign::appearanceOf(QApplication::palette()) == TavrinDesign::Appearance::dark;
    });
    Terminals::Options o;
    o.socketPath = Term::TermPaths::socketPath();
    o.tool = std::move(tool);
    o.clientName = "mac:" + RemoteIdentity::deviceName();
    o.makePane = [](Terminals& t) { return SessionPane::make(t); };
    o.quillo = &QuilloModel::shared();
    o.startFailed = [] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Терминал не запустился"),
                        QStringLiteral("Терминал не запустился"));
        box.setInformativeText(QStringLiteral("Не удалось запустить сервер сессий Tavrin Kelvane (tavvan term-host)."));
        box.exec();
    };
    terminals_ = std::make_unique<Terminals>(std::move(o), *profiles_, appDefaults());
    // A palette change (the desktop switched between light and dark) recolours the panes.
    qApp->installEventFilter(this);
    hotkey_ = std::make_unique<TerminalHotkey>(appDefaults(), [this] { terminals_->toggleHotkeyWindow(); });
    hotkey_->registerHotkey();
    terminals_->terminalActivated = [this](std::uintptr_t window) { hotkey_->terminalActivated(window); };
    terminals_->terminalDeactivated = [this] { hotkey_->terminalDeactivated(); };
    // A window id goes along only when the active window is a terminal tab window. With a settings
    // window in front, or none at all, the id is 0.
    terminals_->setSecureInput = [this](bool on) {
        QWidget* active = QApplication::activeWindow();
        bool terminal = qobject_cast<TerminalTabWindow*>(active) != nullptr;
        hotkey_->setSecureInput(on, terminal ? static_cast<std::uintptr_t>(active->winId()) : 0);
    };
    QObject::connect(qApp, &QApplication::aboutToQuit, this, [this] { terminals_->quit(); });
    schemes_ = std::make_unique<TerminalSchemeWindow>(*terminals_);
    terminals_->menuActions().showSchemeBrowser = [this] { schemes_->open(std::nullopt, std::nullopt); };
    if (!sharedServices) sharedServices = this;
}

TerminalServices* TerminalServices::shared() { return sharedServices; }

// The callbacks are cleared because they capture this object and reach into the hot key. Members
// die in reverse order of declaration, so the hot key goes before the client, and a callback left
// in place could then run against a destroyed hot key.
TerminalServices::~TerminalServices() {
    if (sharedServices == this) sharedServices = nullptr;
    terminals_->menuActions().showSchemeBrowser = nullptr;
    schemes_.reset();
    qApp->removeEventFilter(this);
    terminals_->terminalActivated = nullptr;
    terminals_->terminalDeactivated = nullptr;
    terminals_->setSecureInput = nullptr;
}

bool TerminalServices::eventFilter(QObject* watched, QEvent* event) {
    // Told to quit, the toolkit closes every window: the layout is saved first, with all
    // of them, and their closing then leaves the sessions running.
    if (watched == qApp && event->type() == QEvent::Quit) terminals_->quit();
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // Queued, so the recolouring runs from the event loop and not in the middle of the palette
        // event. The guard covers an object destroyed in between.
        QPointer<TerminalServices> self(this);
        QMetaObject::invokeMethod(
            this, [self] { if (self) self->terminals_->refreshSchemes(); }, Qt::QueuedConnection);
    }
    // The filter only observes: false lets the application handle the event as usual.
    return false;
}

TerminalWindowController* TerminalServices::openNewTerminalWindow() { return terminals_->openNewTerminalWindow(); }

TerminalWindowController* TerminalServices::openSessionWindow(const std::string& session) {
    return terminals_->openSessionWindow(session);
}

void TerminalServices::attachWhenListed(const std::string& session) {
    // The host is probed only when there is no connection yet. If neither holds, the request is
    // dropped silently.
    if (!terminals_->connected() && !terminals_->hostAnswers()) return;
    QPointer<TerminalServices> self(this);
    terminals_->listSessions([self, session](const std::vector<Term::TermSessionInfo>& sessions) {
        if (!self) return;
        // Stops at the first match, so one request opens at most one window. An id that is not
        // listed opens none.
        for (const auto& s : sessions) {
            if (s.id == session) {
                self->openSessionWindow(session);
                return;
            }
        }
    });
}

void TerminalServices::run(const LaunchFlags::Deferred& flag) {
    if (flag.flag == "--new-terminal") openNewTerminalWindow();
    else if (flag.flag == "--attach-terminal" && flag.value) attachWhenListed(*flag.value);
}
