/*
 * Runs a worker thread that reads the kernel's socket table once a period, passes it to a
 * FlowTracker and hands the resulting open and close events to the callback. start probes the
 * kernel, fills a Run with channels and a wake descriptor, makes the tracker and launches loop;
 * stop sets a flag, wakes the thread, joins it and then frees the Run. lock_ guards the tracker
 * and the Run pointer. Between rounds loop sleeps in poll, which a stop or a freed socket cuts
 * short.
 */
#include "Platform/FlowStatistics.hpp"

#include "Platform/FlowTracker.hpp"
#include "Platform/ProcSockets.hpp"
#include "Platform/SockDiag.hpp"
#include "Platform/SocketOwners.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

// Named, so that a build that joins files keeps it apart from other files' helpers.
namespace flowStatisticsParts {

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool hasIpv6() {
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A UDP table row as a socket of the dump. Rows have no cookie: the inode stands in for it,
// apart from every cookie by its top bit.
SockDiag::Socket fromRow(const ProcSockets::Row& row) {
    SockDiag::Socket s;
    s.family = row.ipv6 ? AF_INET6 : AF_INET;
    s.protocol = IPPROTO_UDP;
    s.state = row.state;
    // Inode 12345 (0x3039) becomes 0x8000000000003039. The same socket gives the same key each
    // period, which is how the tracker recognises its flow again.
    s.cookie = row.inode | (std::uint64_t{1} << 63);
    s.uid = row.uid;
    s.inode = row.inode;
    s.local = row.local;
    s.localPort = static_cast<std::uint16_t>(row.localPort);
    s.remote = row.remote;
    s.remotePort = static_cast<std::uint16_t>(row.remotePort);
    return s;
}

}  // namespace flowStatisticsParts

using namespace flowStatisticsParts;

// What one run from start to stop owns. The thread uses it by reference without lock_, so it has
// to outlive the thread; stopping is atomic because stop sets it while loop reads it.
struct FlowStatistics::Run {
    Callback callback;
    std::chrono::duration<double> period{defaultPeriod};
    SockDiag::Channel dumps;
    std::optional<SockDiag::Channel> destroys;
    int wake = -1;
    std::atomic<bool> stopping{false};
    bool ipv6 = true;
    bool udpDiag = true;

    ~Run() {
        if (wake >= 0) ::close(wake);
    }
};

FlowStatistics::FlowStatistics(std::filesystem::path procRoot) : procRoot_(std::move(procRoot)) {}

FlowStatistics::~FlowStatistics() { stop(); }

int FlowStatistics::privcheck() {
    try {
        SockDiag::Channel channel;
        channel.dump(AF_INET, IPPROTO_TCP, SockDiag::flowStates, false);
        return 0;
    } catch (const SockDiag::SockDiagError& e) {
        return e.code();
    }
}

bool FlowStatistics::load(std::string* error) {
    try {
        SockDiag::Channel channel;
        return true;
    } catch (const SockDiag::SockDiagError& e) {
        if (error) *error = std::string("sock_diag: ") + std::strerror(e.code() < 0 ? EAFNOSUPPORT : e.code());
        return false;
    }
}

int FlowStatistics::start(Callback callback, double interval) {
    std::lock_guard guard(lock_);
    if (run_) return 0;
    std::unique_ptr<Run> run;
    try {
        run = std::make_unique<Run>();
    } catch (const SockDiag::SockDiagError&) {
        return 1;
    }
    try {
        run->dumps.dump(AF_INET, IPPROTO_TCP, SockDiag::flowStates, false);
    } catch (const SockDiag::SockDiagError&) {
        return 2;
    }
    run->callback = std::move(callback);
    // An interval of 0.5 is kept; 0.1 or 0 leaves the default of 1 second, and so does NaN, which
    // fails the comparison.
    if (interval > periodFloor) run->period = std::chrono::duration<double>(interval);
    run->ipv6 = hasIpv6();
    try {
        run->destroys.emplace();
        if (run->destroys->joinDestroyGroups() == 0) run->destroys.reset();
    } catch (const SockDiag::SockDiagError&) {
        run->destroys.reset();  // then flows close when they are missed from a table
    }
    run->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (run->wake < 0) return 2;

    // Each start that gets this far makes a tracker with an empty table, so flows still open are
    // announced again under new numbers: after a last number of 41 comes 42.
    std::int64_t last = tracker_ ? tracker_->lastSource() : 0;
    std::filesystem::path root = procRoot_;
    std::uint32_t uid = ::getuid();
    tracker_ = std::make_unique<FlowTracker>(
        uid, [root, uid](const std::unordered_set<std::uint64_t>& inodes) { return SocketOwners::find(root, uid, inodes); },
        last);
    run_ = std::move(run);
    thread_ = std::thread([this, r = run_.get()] { loop(*r); });
    return 0;
}

void FlowStatistics::stop() {
    std::unique_ptr<Run> run;
    {
        std::lock_guard guard(lock_);
        if (!run_) return;
        run_->stopping = true;
        std::uint64_t one = 1;
        // The count is never read back, so the descriptor stays readable and poll returns at once
        // even if this write comes before the thread begins to wait.
        [[maybe_unused]] ssize_t n = ::write(run_->wake, &one, sizeof one);
    }
    // Joined without lock_, since loop takes that lock to reach the tracker and could otherwise
    // never finish. The callback must not call stop, as a thread cannot join itself.
    thread_.join();
    std::lock_guard guard(lock_);
    run = std::move(run_);
}

bool FlowStatistics::hearsDestroyed() const {
    std::lock_guard guard(lock_);
    return run_ && run_->destroys.has_value();
}

std::vector<NtsEvent> FlowStatistics::snapshot(std::size_t max) const {
    std::lock_guard guard(lock_);
    if (!tracker_) return {};
    return tracker_->snapshot(max);
}

void FlowStatistics::loop(Run& run) {
    using Clock = std::chrono::steady_clock;
    // Called without lock_ held, so a callback may use snapshot or hearsDestroyed, which take that
    // lock.
    auto hand = [&](const std::vector<NtsEvent>& events) {
        for (const NtsEvent& e : events)
            if (run.callback) run.callback(e);
    };
    auto next = Clock::now();
    while (!run.stopping) {
        if (Clock::now() >= next) {
            std::vector<SockDiag::Socket> sockets;
            // One failed dump clears this. The tracker then still adds and updates flows but
            // closes none, as a missing cookie may merely be unread.
            bool complete = true;
            for (int family : {AF_INET, AF_INET6}) {
                if (family == AF_INET6 && !run.ipv6) continue;
                try {
                    auto tcp = run.dumps.dump(family, IPPROTO_TCP, SockDiag::flowStates, true);
                    sockets.insert(sockets.end(), tcp.begin(), tcp.end());
                } catch (const SockDiag::SockDiagError&) {
                    complete = false;
                }
                if (run.udpDiag) {
                    try {
                        auto udp = run.dumps.dump(family, IPPROTO_UDP, SockDiag::allStates, false);
                        sockets.insert(sockets.end(), udp.begin(), udp.end());
                        continue;
                    } catch (const SockDiag::SockDiagError& e) {
                        // ENOENT alone switches to the proc tables; after another error udp_diag
                        // is tried again next period.
                        if (e.code() != ENOENT) {
                            complete = false;
                            continue;
                        }
                        run.udpDiag = false;  // no udp_diag: the proc tables from now on
                    }
                }
                for (const auto& row : ProcSockets::rows(procRoot_, family == AF_INET ? "udp" : "udp6"))
                    sockets.push_back(fromRow(row));
            }
            std::vector<NtsEvent> events;
            {
                std::lock_guard guard(lock_);
                events = tracker_->table(sockets, complete, secondsSince1970());
            }
            hand(events);
            next += std::chrono::duration_cast<Clock::duration>(run.period);
            // After a late round the schedule restarts from now instead of catching up in a burst:
            // with a period of 1 second and a round of 2.5, the next dump comes 3.5 seconds after
            // this one was due.
            if (next < Clock::now()) next = Clock::now() + std::chrono::duration_cast<Clock::duration>(run.period);
        }
        if (run.destroys) {
            bool lost = false;
            auto freed = run.destroys->drainDestroyed(lost);
            std::vector<NtsEvent> events;
            {
                std::lock_guard guard(lock_);
                double now = secondsSince1970();
                for (const auto& s : freed) {
                    auto some = tracker_->destroyed(s, now);
                    events.insert(events.end(), some.begin(), some.end());
                }
            }
            hand(events);
        }
        // The cast drops fractions of a millisecond and the added 1 below makes up for them: with
        // 0.4 ms left, a timeout of 0 would make the loop spin. poll skips the descriptor -1 that
        // stands for no destroy groups.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        pollfd fds[2] = {{run.wake, POLLIN, 0}, {run.destroys ? run.destroys->descriptor() : -1, POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(std::max<long long>(0, wait) + 1));
    }
}
