#pragma once
// The outside terminal multiplexer followed on its control socket: its live terminals as
// one list in display order, a call whenever that list changes, and one whenever a terminal
// newly becomes blocked (its agent waits for the owner).
//
// A reader thread, "quillo.source", connects, greets the multiplexer, subscribes to its
// events and applies them; it reconnects by itself `retry` seconds after a connection ends
// or fails. It sends nothing beyond the greeting and the subscription. Only a socket file
// whose other end runs as this user is believed; a socket path longer than the kernel
// takes reads as a multiplexer that is not running, never as another, shorter path. The
// connect gives up after 5 seconds, and a connection silent for `receiveTimeout` seconds,
// answering with an error, or sending more than 16 MiB without a line feed is closed (the
// list reads empty until the next connection brings it back).

#include "VantorCore/Quillo/QuilloTerminal.hpp"
#include "VantorCore/Quillo/QuilloWire.hpp"

#include <nlohmann/json_fwd.hpp>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

class QuilloSource {
public:
    explicit QuilloSource(std::filesystem::path path);
    // Stops the reader and waits for it.
    ~QuilloSource();
    QuilloSource(const QuilloSource&) = delete;
    QuilloSource& operator=(const QuilloSource&) = delete;

    // The control socket in the home folder: ~/.local/state/quillo-core/default/default.sock.
    static std::filesystem::path defaultSocketPath();
    static std::filesystem::path defaultSocketPath(const std::filesystem::path& home);

    // Set before start(); both are called on the reader thread, never under the lock:
    // the new list first, then each newly blocked terminal in display order. Terminals
    // already blocked in the first list the multiplexer sends are not reported.
    std::function<void(const std::vector<QuilloTerminal>&)> onChange;
    std::function<void(const QuilloTerminal&)> onBlocked;
    // Seconds between the end of one connection attempt and the next.
    double retry = 5.0;
    // Seconds of silence after which a connection is given up.
    double receiveTimeout = 40.0;

    // Starts the reader thread; a second call does nothing.
    void start();
    // Ends the reader: a read in progress returns at once, a pause ends. Not restarted.
    void stop();

    // The list last published.
    std::vector<QuilloTerminal> terminals() const;
    // The current record of that terminal while it is still the same blocked stretch: the
    // same address, blocked, of the same kind and since the same time.
    std::optional<QuilloTerminal> stillBlocked(const QuilloTerminal& terminal) const;

    // The multiplexer's terminals from its first list within `timeout` seconds; empty at
    // once when nothing is at the socket path, and empty when no list came in time.
    static std::vector<QuilloTerminal> readOnce(const std::filesystem::path& socketPath, double timeout);

    // The terminal an entry of the multiplexer stands for; nothing for an entry without
    // an address or no longer live.
    static std::optional<QuilloTerminal> terminalFrom(const nlohmann::json& entry);

    // Bytes without a line feed after which a connection is given up.
    static constexpr std::size_t longestLine = 16U << 20;

    // ---- The multiplexer's client `qc`, run for what the socket does not offer. ----
    // Every run blocks its caller until the client ends or its time limit passes: then it
    // is asked to end (SIGTERM) and killed 2 seconds later. It runs in the home folder,
    // without QC_TERMINAL_ID, its two streams merged; 1 MiB of what it writes is kept, the
    // rest read and dropped.

    // Why a request to the client failed: refused or failed with a reason, or no client.
    struct Failure {
        enum class Kind { quillo, noQuillo };
        Kind kind = Kind::noQuillo;
        std::string text;  // empty for noQuillo
        friend bool operator==(const Failure&, const Failure&) = default;
        static Failure quillo(std::string why) { return {Kind::quillo, std::move(why)}; }
        static Failure noQuillo() { return {Kind::noQuillo, {}}; }
    };

    // One run of the client: its exit status and what it wrote; no output when no client
    // was found or it could not start.
    struct ClientRun {
        int status = 0;
        std::optional<std::string> output;
    };

    // Where the client is and how it runs. The defaults: this user's home folder, this
    // process's PATH, and starting the program found.
    struct Client {
        std::optional<std::filesystem::path> home;
        // The client, taken as it is, in place of looking for one.
        std::optional<std::string> path;
        // A PATH value to look on after the known places.
        std::optional<std::string> searchPath;
        // Answers each run in place of a process (the time limit is not passed on); with
        // it, templates() asks even when no client is found.
        std::function<ClientRun(const std::vector<std::string>&)> runner;
    };

    static constexpr int historyLines = 1000;
    static constexpr std::size_t outputKept = 1U << 20;
    // The agent programs offered besides the multiplexer's templates, in order.
    static const std::vector<std::string>& builtInAgents();

    // ~/.local/bin/qc, /opt/homebrew/bin/qc, /usr/local/bin/qc, then qc on PATH: the first
    // that is an executable file; nothing when none is.
    static std::optional<std::string> clientPath(const Client& client = {});
    static ClientRun runClient(const std::vector<std::string>& arguments, double timeout, const Client& client = {});
    // The multiplexer's templates that work, then the agent programs installed here that
    // no template names; empty without a client.
    static std::vector<QuilloAgent> templates(const Client& client = {});
    // Starts the agent (or the multiplexer's default program) in a new background
    // terminal labelled as started by this system, in `folder` when given: its address.
    static std::variant<std::string, Failure> run(const std::optional<std::string>& agent,
                                                  const std::optional<std::string>& folder, const Client& client = {});
    // Ends a terminal; nothing on success.
    static std::optional<Failure> kill(const std::string& address, const Client& client = {});
    // The shell command attaching to a terminal (read-only with `observe`); nothing without
    // a client path or for an address that is not one.
    static std::optional<std::string> attachCommand(const std::string& address, bool observe,
                                                    const std::optional<std::string>& clientPath);
    // The address an attach command built that way attaches to.
    static std::optional<std::string> addressFromAttachCommand(const std::optional<std::string>& command);
    // "quillo ADDRESS" for typed bytes holding a line end sent to a session whose command
    // attaches to a multiplexer terminal; nothing otherwise.
    static std::optional<std::string> inputLabel(const std::optional<std::string>& command, std::string_view input);
    static bool isValidAddress(std::string_view address);
    static bool isValidAgentName(std::string_view name);
    // The first non-blank line of the client's output, at most 200 characters.
    static std::string failureText(std::string_view output);
    static std::optional<std::string> findProgram(const std::string& name, const Client& client = {});
    // The program path to start in place of a built-in agent's name when the multiplexer
    // has no template of that name; nothing to start the agent by its name.
    static std::optional<std::string> agentCommand(const std::string& name, const Client& client = {});

private:
    struct Entries;
    void runReader();
    void runSession(int fd);
    // False when the line ends the session.
    bool handleLine(std::string_view line);
    void replaceAll(const nlohmann::json& list);
    void applyEvent(const nlohmann::json& params);
    // The published list rebuilt from every entry; none after a session ended.
    void publishAll(bool snapshot);
    // The published list with one entry changed.
    void publishOne(const std::string& address);
    void tell(bool changed, const std::vector<QuilloTerminal>& blocked);
    bool pause();

    const std::filesystem::path path_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    bool started_ = false;
    int fd_ = -1;
    std::vector<QuilloTerminal> current_;
    std::set<std::string> wasBlocked_;
    bool seenOnce_ = false;
    // Only the reader touches the entries.
    std::unique_ptr<Entries> entries_;
    std::thread thread_;
};
