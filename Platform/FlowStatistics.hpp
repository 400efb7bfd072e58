#pragma once
// The flow statistics source: every TCP and UDP flow of this network namespace, IPv4 and
// IPv6, as open and close events (NtsEvent), read from the kernel's socket table over
// NETLINK_SOCK_DIAG.
//
// Once a period it dumps TCP sockets in every state but LISTEN (and TIME_WAIT), with their
// byte counts (INET_DIAG_INFO), and all UDP sockets; where the destroy groups may be joined
// it also hears of every socket as it is freed, between periods too (see FlowTracker for what
// opens and closes a flow). Without udp_diag the UDP sockets come from <proc>/net/udp and
// udp6 (keyed by inode, without byte counts); without IPv6 only IPv4 is read. The owners of
// this user's new sockets are found in <proc>/<pid>/fd (SocketOwners); other users' sockets
// and sockets gone before their first period have pid 0.
//
// The callback runs on the source's own thread and must return quickly. `snapshot` and
// `stop` may be called from any other thread.

#include "Platform/NtsEvent.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FlowTracker;

class FlowStatistics {
public:
    using Callback = std::function<void(const NtsEvent&)>;

    // Periods of `periodFloor` seconds or less are taken as `defaultPeriod`.
    static constexpr double defaultPeriod = 1.0;
    static constexpr double periodFloor = 0.1;

    // `procRoot`: where processes and the UDP tables are read ("/proc" live).
    explicit FlowStatistics(std::filesystem::path procRoot = "/proc");
    ~FlowStatistics();
    FlowStatistics(const FlowStatistics&) = delete;
    FlowStatistics& operator=(const FlowStatistics&) = delete;

    // 0 when the kernel answers a dump of IPv4 TCP sockets; else the errno of the refusal,
    // -1 when there is no NETLINK_SOCK_DIAG at all.
    static int privcheck();

    // Opens the kernel's socket table. False, with "sock_diag: <error>" in `error` when one
    // is given, when it cannot be opened.
    bool load(std::string* error = nullptr);

    // Starts the periodic dumps on a thread of the source's own: the first at once, then
    // every `interval` seconds. 0 when started (or already running); 1 when the socket table
    // cannot be opened; 2 when the kernel refuses the IPv4 TCP dump.
    int start(Callback callback, double interval);
    // Ends the thread; no callback runs once it returns. The table of open flows stays; a
    // later start continues numbering flows where it left off.
    void stop();

    // Whether the running source hears of sockets as they are freed (the destroy groups
    // could be joined); false when not started.
    bool hearsDestroyed() const;

    // The open events of the flows that are open now, at most `max`; none when not started.
    std::vector<NtsEvent> snapshot(std::size_t max) const;

private:
    struct Run;
    void loop(Run& run);

    std::filesystem::path procRoot_;
    mutable std::mutex lock_;                // guards tracker_ and run_
    std::unique_ptr<FlowTracker> tracker_;  // made by start, kept after stop
    std::unique_ptr<Run> run_;
    std::thread thread_;
};
