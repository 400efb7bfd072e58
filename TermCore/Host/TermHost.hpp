#pragma once
// The per-user terminal session host: it listens on its Unix socket, answers the
// clients' requests, owns the shell sessions, sends each session's output to the
// clients attached to it and writes their input into it, saves the sessions for the
// next host and ends itself after a set idle time.
//
// All state lives on one epoll thread ("term.host"); start(), shutdown() and stop()
// may be called from other threads (never from that one).

#include "TermCore/Host/EventLoop.hpp"
#include "TermCore/Host/HostListener.hpp"
#include "TermCore/Host/SavedSession.hpp"
#include "TermCore/Host/TermConnection.hpp"
#include "TermCore/Host/TermHostError.hpp"
#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "TermCore/Host/TermSessionStore.hpp"
#include "TermCore/Host/TerminalReader.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Term {

class TermHost {
public:
    class Session;

    struct Client {
        std::shared_ptr<TermConnection> connection;
        std::string name = "?";
        std::set<std::string> attached;
        // Until its first frame, its place among the connections not heard yet.
        std::optional<std::list<Client*>::iterator> unheard;
        // When it was taken, or when its last frame came.
        EventLoop::Clock::time_point lastHeard;
    };

    struct CommandFinished {
        std::string session;
        std::string title;
        std::optional<std::string> command;
        std::optional<std::int32_t> exitCode;
        double duration = 0;
    };

    struct Ended {
        SavedSession session;
        std::string screen;
        Date at;
    };

    // Sizes are clamped to this many columns and rows.
    static constexpr int maxCells = 1000;
    // "kill" hangs up a session's shell, and ends its group by force this long after
    // when the session is still there.
    static constexpr std::chrono::seconds forcedStopDelay{3};
    // The most input a session holds while its terminal does not take it.
    static constexpr std::size_t maxPendingInput = 1024 * 1024;
    // The screen replay an attaching client gets.
    static constexpr std::size_t attachReplayBytes = 6'291'456;
    // A session's output waiting to be copied into its screen and sent, at most (and one
    // read more): one frame each.
    static constexpr std::size_t gatherLimit = 256 * 1024;

    explicit TermHost(std::string path);
    // Ends the loop, closes every client and session (as stop() does).
    ~TermHost();
    TermHost(const TermHost&) = delete;
    TermHost& operator=(const TermHost&) = delete;

    // Settings, before start().
    double idleExit = 0;
    std::function<void()> onIdleExit;
    // An outside reason to stay alive; by default the runners' configuration.
    std::function<bool()> keepAlive;
    std::string shell;
    std::function<void(const CommandFinished&)> onCommandFinished;
    std::function<void(const std::string& session, const std::optional<std::string>& startCommand,
                       const std::string& bytes)>
        onRemoteInput;
    std::optional<TermSessionStore> store;
    // The port the remote gateway beside the host listens on now, told in every "welcome";
    // nothing while none listens. Called on the host's loop.
    std::function<std::optional<std::uint16_t>()> listenPort;
    double keepFirstDelay = 5.0;
    double keepHealthyRun = 60.0;
    double keepMaxDelay = 300.0;
    double keepQuietInput = 10.0;
    // Where the shells' start-up files are written (the user's shell-integration folder).
    std::filesystem::path integrationFolder;
    // Where remote access and the assistant connector keep their settings.
    std::filesystem::path remoteFolder;
    // What clients may take. A connection that has not ended its first frame
    // `firstFrameDeadline` after it was taken is closed. The table holds `maxClients`, or a
    // quarter of the descriptors the process may open when that is fewer (at least 16), so
    // that clients never take what the rest of the process needs. With the table full, a new
    // connection takes the place of the oldest that has not spoken yet, else of the one that
    // has left what it was sent unread longest, for `unreadGrace` or more, else of one
    // attached to no session (one that never said "hello" first, then the one that spoke least
    // lately). A client attached to a session that takes what it is sent never makes room:
    // a newcomer that finds only those is closed as soon as it is accepted, and one that
    // finds a client whose unread bytes may pass `unreadGrace` soon waits for it, untaken.
    // A client whose frame has not ended `frameDeadline` after its first bytes is closed,
    // and so is one whose frame would take what all clients hold of frames still coming
    // past `unfinishedCeiling` bytes. The longest frame is 8 MiB. What the clients have not
    // taken yet of what they were sent stays within `unsentCeiling` bytes all together:
    // past it, the client that has taken nothing for the longest is closed.
    std::size_t maxClients = 512;
    std::chrono::milliseconds firstFrameDeadline{5000};
    std::chrono::milliseconds frameDeadline{5000};
    std::size_t unfinishedCeiling = 64 * 1024 * 1024;
    std::chrono::milliseconds unreadGrace{1000};
    std::size_t unsentCeiling = 128 * 1024 * 1024;

    // Opens the socket and begins serving; restores saved sessions when `store` is set.
    // Throws TermHostError or Files::FileError.
    void start();
    // Saves every session with a large screen and stops saving and ending sessions.
    void shutdown();
    // Closes the socket, every client and every session; saves nothing.
    void stop();

    EventLoop& loop() { return *loop_; }
    // Loop thread only. The thread that reads the sessions' terminals, started with the
    // first session.
    TerminalReader& reader();
    const std::string& path() const { return path_; }
    // The bytes all clients hold now of frames still coming in. Any thread.
    std::size_t unfinishedBytes() const { return unfinished_ ? unfinished_->held() : 0; }
    // The bytes all clients have not taken yet of what they were sent. Any thread.
    std::size_t unsentBytes() const { return unsent_ ? unsent_->held() : 0; }
    // The connections served now. Not on the loop thread.
    std::size_t clientCount();

    // Loop thread only.
    std::vector<TermSessionInfo> list() const;
    void save(bool force);
    Session* session(const std::string& id) const;

    // The environment of a session's shell (NAME=value texts).
    std::vector<std::string> environment(const std::string& shell) const;
    // Commands never typed again by the host (exit, reboot, ...).
    static bool neverRerun(const std::string& command);
    // The login shell of the user database, else /bin/zsh.
    static std::string loginShell();

private:
    friend class Session;

    void stopListening();
    std::vector<std::shared_ptr<TermConnection>> receivers(const std::optional<std::string>& session) const;
    void accept();
    // Takes no connection for a moment.
    void pauseAccepting();
    bool connectionWaiting() const;
    // Closes the oldest connection not heard yet; false when there is none.
    bool closeOldestUnheard();
    void addClient(int fd);
    // Closes a client to make room for a new one; false when every client is attached and
    // takes what it is sent.
    bool makeRoom();
    // The client that has left what it was sent unread longest, past `unreadGrace`.
    Client* longestUnread() const;
    // Whether a client's unread bytes will have waited past `unreadGrace` soon.
    bool unreadComingDue() const;
    // Whether a newcomer waits for such a client: for one grace at most.
    bool waitForRoom();
    void heard(Client& client);
    // Closes the connections whose first frame is overdue; then waits for the next.
    void closeUnheard();
    void clientFrame(Client* client, TermFrame frame);
    void clientClosed(Client* client);
    // Returns the heap's free pages to the system soon, when it holds much free.
    void trimSoon();
    void request(Client& client, const TermMessage& message);
    void attach(Client& client, Session& session);
    void resize(Session& session, std::int64_t cols, std::int64_t rows);
    void kill(const std::string& id);
    void sendText(Client& client, Session& session, std::int64_t rows);
    void rename(const std::string& id, const std::string& title);
    void keepRequest(Client& client, Session& session, std::optional<bool> keep);
    Session* makeSession(std::optional<std::string> id, std::optional<std::string> cwd,
                         std::optional<std::string> command, std::int64_t cols, std::int64_t rows,
                         std::optional<std::string> screen);
    void sessionEnded(Session& session, std::optional<std::int32_t> exitCode);
    // The banner written when a kept command ends; schedules its restart.
    std::string keptCommandEnded(Session& session, std::optional<std::int32_t> exitCode);
    void scheduleRestart(Session& session, double delay);
    void keptCommandWatch();
    void commandWatch();
    void idleRule();
    void restore();
    bool busy();
    void broadcast(const TermMessage& message);
    void broadcastSessions();
    void sendOutput(const std::string& id, std::string_view bytes);
    std::string sessionTitle(const Session& session) const;
    // `table` carries one process table read between the records of one save.
    SavedSession savedSession(Session& session, bool ending, std::optional<ProcessMap>* table = nullptr);
    TermSessionInfo info(const Session& session) const;

    std::string path_;
    // Ends after the loop and the sessions, which stop their reading first.
    std::unique_ptr<TerminalReader> reader_;
    std::unique_ptr<EventLoop> loop_;
    HostListener listener_;
    bool listening_ = false;
    std::shared_ptr<UnfinishedFrames> unfinished_;
    std::shared_ptr<UnsentOutput> unsent_;
    // Since when a newcomer has waited for a client's unread bytes to come due.
    std::optional<EventLoop::Clock::time_point> waitingForRoom_;
    bool trimPending_ = false;
    std::map<Client*, std::unique_ptr<Client>> clients_;
    // The clients not heard yet, oldest first, and the timer for the first of them.
    std::list<Client*> unheard_;
    std::size_t clientCeiling_ = 0;  // set by start()
    EventLoop::TimerId unheardTimer_ = 0;
    bool acceptPaused_ = false;
    std::map<std::string, std::unique_ptr<Session>> sessions_;
    std::vector<std::string> order_;
    Date idleSince_;
    std::vector<std::string> savedIds_;
    bool shuttingDown_ = false;
    std::vector<Ended> recentlyEnded_;
    Date lastWatch_;
    std::string shellName_;
};

}  // namespace Term
