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
    void tell(bool changed, const std::vector<QuilloTerminal>& list, const std::vector<QuilloTerminal>& blocked);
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
