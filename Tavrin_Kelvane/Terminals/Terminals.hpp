#pragma once
// The application's one client of the terminal session host: starts the host when a pane
// needs it, keeps one connection to it, creates and attaches the panes' sessions, hands
// each session's output to the panes that show it, keeps the host's session list, and
// after a lost connection binds the panes again. It also owns the open terminal windows
// and saves their arrangement.
//
// Lives on the GUI thread. The connection reads on a thread of its own and hands frames
// to the GUI thread in order; while more than 8 MiB of output waits there, it stops
// reading from the host.

#include "Platform/UserDefaults.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalLayout.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Term {
class EventLoop;
class TermConnection;
}  // namespace Term

class QuilloModel;
struct QuilloTerminal;
class TerminalCommandPalette;
class TerminalMenuActions;
class TerminalWindowController;

class Terminals : public QObject {
    Q_OBJECT
public:
    using Layout = TerminalLayout;
    using ListCompletion = std::function<void(const std::vector<Term::TermSessionInfo>&)>;

    static constexpr std::size_t readPauseBytes = 8 * 1024 * 1024;
    static constexpr const char* stoppedNotice = "\r\n\x1b[31m[сервер сессий остановлен]\x1b[0m\r\n";

    struct Options {
        std::string socketPath;                        // the host's socket
        std::optional<std::filesystem::path> tool;     // `tavvan`, which starts the host
        double startTimeout = 5.0;
        std::string clientName = "mac:Mac";            // the "hello"
        std::chrono::milliseconds reattachDelay{2000};
        // Makes a pane view; the controller puts it in a box.
        std::function<TerminalPane*(Terminals&)> makePane;
        // Shows the failure to start the host ("Терминал не запустился").
        std::function<void()> startFailed;
        // The outside multiplexer's terminals, asked about when a tab showing one closes;
        // none: such terminals are never asked about nor ended.
        QuilloModel* quillo = nullptr;
    };

    Terminals(Options options, TerminalProfiles& profiles, UserDefaults defaults);
    ~Terminals() override;

    bool connected() const { return connection_ != nullptr; }
    bool connect();
    void listSessions(ListCompletion completion);
    // Asks the host for its sessions and waits for the answer, user input held back
    // meanwhile, so that `sessions` tells what runs now. False without a connection, or
    // when no answer came within `freshListLimit` ms: the last list then stays. Other
    // frames are handled during the wait: a session may end, and its panes go.
    bool refreshSessions();
    static constexpr int freshListLimit = 5000;
    // A registered window with one unbound pane, not shown; nothing when the host cannot
    // be started (after startFailed).
    TerminalWindowController* openWindow(bool isHotkey);
    void createSession(TerminalPane& pane, const TerminalProfile& profile, const std::optional<std::string>& cwd);
    void attach(TerminalPane& pane, const std::string& session, const std::optional<std::string>& profileID);
    TerminalWindowController* openTab(TerminalWindowController* beside);
    void split(TerminalPane& pane, bool vertical);
    void close(TerminalPane& pane, bool detach);
    void controllerClosed(TerminalWindowController& controller);
    void layoutChanged();
    void saveLayout();
    void restoreLayout();
    void rebuildLayout(const Layout& layout, const std::vector<Term::TermSessionInfo>& sessions);
    void rebuildNode(const Layout::Node& node, TerminalPane& pane, TerminalWindowController& controller);
    TerminalWindowController* currentController() const;
    std::optional<Term::TermSessionInfo> sessionInfo(const std::string& id) const;
    std::vector<TerminalPane*> allPanes() const;
    void refreshSchemes();
    // The pane shows its profile again: its override when set, else the profile's scheme
    // for the appearance.
    void applyProfileOf(TerminalPane& pane);
    // The menu actions of this client's windows (paste history, schemes, pane menu).
    TerminalMenuActions& menuActions() { return *menuActions_; }
    TerminalCommandPalette& commandPalette() { return *palette_; }
    void handle(const Term::TermFrame& frame);
    void connectionLost();
    void reconnect(std::map<std::string, std::vector<QPointer<QWidget>>> old);
    void setFocusedSession(std::optional<std::string> session);
    // A new window with a session of the default profile, shown.
    TerminalWindowController* openNewTerminalWindow();
    // A new window with a session of the profile `profileID` (else the default one), shown.
    TerminalWindowController* openProfileWindow(const std::string& profileID);
    // A new window attached to `session`, shown.
    TerminalWindowController* openSessionWindow(const std::string& session);
    // Secure keyboard entry: the stored wish, and its setter (stores and applies).
    std::function<void(bool)> setSecureInput;
    bool secureInputWanted() const { return defaults_.flag("terminalSecureInput").value_or(false); }
    // Shows or hides the hot-key window (a fresh one with a session of the default profile
    // when there is none).
    void toggleHotkeyWindow();
    // A terminal window became active (its native id) or stopped being active.
    std::function<void(std::uintptr_t)> terminalActivated;
    std::function<void()> terminalDeactivated;
    // Shows a multiplexer terminal (read-only with `observe`) in a new window, in a session
    // titled "quillo ADDRESS" that runs the client's attach command; first ends that
    // title's sessions no pane shows and no client holds. Beeps without a client or for an
    // address that is not one.
    void openQuilloTerminal(const QuilloTerminal& terminal, bool observe);
    // Starts a new multiplexer terminal (with an agent, else the multiplexer's default
    // program) off the GUI thread, then shows it; a failure is told in an alert.
    void startQuilloTerminal(const std::optional<std::string>& agent, const std::optional<std::string>& cwd);
    // What the windows' multiplexer entries call: the two above, unless a test answers.
    std::function<void(const QuilloTerminal&, bool observe)> openQuillo;
    std::function<void(const std::optional<std::string>& agent)> startQuillo;
    // Asks for a new name of the focused session and sends it; beeps without one, for a
    // multiplexer terminal and for a name that reads as one.
    void renameFocusedSession();
    // Asks the host to restart the focused session's command when it exits, or to stop
    // doing so; beeps without a focused session.
    void toggleKeep();
    // Whether the host keeps the focused session's command running.
    bool focusedSessionKeeps() const;
    // Posts a notice of a pane (a long command ended while its window was inactive).
    std::function<void(const std::string& title, const std::string& body)> postNotice;
    // Opens the main window at the paired Macs, while the application's monitor runs.
    std::function<void()> showMyMacs;
    // Asks the owner for a session's new name (the modal rename form); a test may answer.
    std::function<std::optional<QString>(const QString& current)> askName;
    // Shows a modal alert (the host's refusal to keep); a test may answer instead.
    std::function<void(const QString& message, const QString& informative)> showAlert;
    // The will-terminate hand: saves once with every window open, then stops saving.
    void quit();
    // Sends one control message; dropped without a connection.
    void send(const Term::TermMessage& message);
    void sendInput(const std::string& session, std::string bytes);
    // Opens a throw-away connection and closes it: whether a host runs.
    bool hostAnswers() const;
    std::optional<std::string> startFolder(const TerminalProfile& profile, const TerminalPane* beside) const;

    const std::vector<Term::TermSessionInfo>& sessions() const { return sessions_; }
    // Of the last list, the sessions no pane of this application shows, multiplexer
    // terminals' sessions left out.
    std::vector<Term::TermSessionInfo> unshownSessions() const;
    const std::optional<std::string>& focusedSession() const { return focusedSession_; }
    const std::vector<TerminalWindowController*>& controllers() const { return controllers_; }
    TerminalWindowController* hotkeyController() const { return hotkeyController_; }
    void setHotkeyController(TerminalWindowController* c) { hotkeyController_ = c; }
    bool quitting() const { return quitting_; }
    void setQuitting() { quitting_ = true; }
    bool restoring() const { return restoring_; }
    TerminalProfiles& profiles() { return profiles_; }
    const Options& options() const { return options_; }
    const UserDefaults& frameDefaults() const { return defaults_; }
    UserDefaults& defaults() { return defaults_; }
    std::optional<bool> framesOverride() const { return framesOverride_; }
    void setFramesOverride(std::optional<bool> on) { framesOverride_ = on; }
    std::shared_ptr<Term::TermConnection> currentConnection() const { return connection_; }

    std::map<std::string, std::vector<TerminalPane*>> views;
    std::vector<TerminalPane*> pending;

Q_SIGNALS:
    void sessionsChanged();
    void focusedSessionChanged();

private:
    void applyProfile(TerminalPane& pane, const TerminalProfile& profile);
    // The pane in focus of the active window, when there is one, is the focused session's.
    void focusFromActiveWindow();

    Options options_;
    TerminalProfiles& profiles_;
    UserDefaults defaults_;
    std::unique_ptr<Term::EventLoop> loop_;
    std::shared_ptr<Term::TermConnection> connection_;
    std::shared_ptr<std::atomic<std::size_t>> waiting_;  // output bytes handed over, not yet handled
    std::vector<Term::TermSessionInfo> sessions_;
    std::optional<std::string> focusedSession_;
    std::vector<ListCompletion> listWaiters_;
    std::vector<TerminalWindowController*> controllers_;
    TerminalWindowController* hotkeyController_ = nullptr;
    bool quitting_ = false;
    bool restoring_ = false;
    std::optional<bool> framesOverride_;
    // Of the window being rebuilt: its dividers, and its panes' sessions, attached once it
    // is shown.
    std::vector<std::pair<QPointer<QWidget>, double>> dividers_;
    struct Attachment {
        QPointer<QWidget> pane;
        std::string session;
        std::optional<std::string> profile;
    };
    std::vector<Attachment> attachments_;
    std::unique_ptr<TerminalMenuActions> menuActions_;
    std::unique_ptr<TerminalCommandPalette> palette_;
};
