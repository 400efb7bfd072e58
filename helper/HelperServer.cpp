/*
 * Runs the helper's poll loop: it takes local connections, reads newline-ended JSON requests,
 * passes the work to HelperService and queues the replies. Signals, finished smartctl runs, route
 * changes and device activations wake the same loop, so they are handled one after another with
 * the requests. Input gathers in a client's `in` and leaves it as whole lines through handle(),
 * which appends to `out`; flush() sends what the socket takes. serveHelper() keeps the order this
 * needs: signals blocked, leftovers given back, then listening, then the loop.
 */
#include "helper/HelperServer.hpp"

#include "helper/DeviceStateWatch.hpp"
#include "helper/HelperLog.hpp"
#include "helper/PeerCheck.hpp"
#include "helper/SmartctlWorker.hpp"

#include "Platform/RtNetlink.hpp"
#include "Platform/Smartctl.hpp"
#include "Platform/ThermalZones.hpp"
#include "Platform/UnixSocket.hpp"
#include "Platform/UsbDisks.hpp"
#include "VantorCore/Fans/FanHelperWire.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Seconds between two watchdog steps.
constexpr double watchdogPeriod = 5;
// Replies a client has left unread beyond this end its link.
constexpr std::size_t mostUnread = 1 << 20;

// Seconds on a clock that setting the wall time does not move. The service is given this same
// function, so its times and the loop's compare.
double monotonic() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One accepted connection. `in` holds bytes whose line has not ended yet, `out` the replies the
// socket has not taken yet.
struct Client {
    uid_t uid = 0;
    std::uint64_t serial = 0;  // never reused, unlike the descriptor
    std::string in;
    std::string out;
};

// Owns the connections and the loop. The options and the service are only referred to, so both
// must outlive it.
class Server {
public:
    Server(const HelperOptions& options, int listener, HelperService& service)
        : options_(options), listener_(listener), service_(service),
          deviceStates_(options.places.systemBus), smartctl_(options.smartctl.string(), Smartctl::deadline) {
        try {
            routeWatch_ = std::make_unique<RtNetlink::RouteWatch>();
        } catch (const RtNetlink::RtNetlinkError& e) {
            // Without it, routes put back are ranked again on the watchdog's step.
            helperLog(std::string("route watch: ") + e.what());
        }
    }

    int run(const sigset_t& mask) {
        const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
        double nextTick = monotonic() + watchdogPeriod;
        for (;;) {
            // Built anew on each turn, since clients come and go and the bus connection may be
            // dropped or return. The first five places are fixed and read by index below; poll
            // skips an entry whose descriptor is -1.
            std::vector<pollfd> fds{{signals, POLLIN, 0},
                                    {listener_, POLLIN, 0},
                                    {smartctl_.wakeDescriptor(), POLLIN, 0},
                                    {routeWatch_ ? routeWatch_->descriptor() : -1, POLLIN, 0},
                                    deviceStates_.pollEntry()};
            // POLLOUT is asked for only while replies wait: an idle socket is nearly always
            // writable and would wake the loop without end.
            for (const auto& [fd, client] : clients_)
                fds.push_back({fd, static_cast<short>(POLLIN | (client.out.empty() ? 0 : POLLOUT)), 0});
            const double wait = std::max(0.0, nextTick - monotonic());
            // The cast cuts off the fraction, so one millisecond is added: with 0.0004 s left the
            // wait is 1 ms instead of 0, which would spin until the step is due.
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait * 1000) + 1);
            if (ready < 0 && errno != EINTR) {
                helperLog(std::string("poll: ") + std::strerror(errno));
                return 1;
            }
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info{};
                // Empties the descriptor; which signal came makes no difference, since both
                // blocked ones end the helper the same way.
                while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                }
                service_.terminate();
                return 0;
            }
            if (fds[1].revents & POLLIN) accept();
            if (fds[2].revents & POLLIN) deliverSmartctl();
            // Without a route watch the entry's descriptor is -1 and its `revents` stay 0, so the
            // null pointer is not reached.
            if ((fds[3].revents & POLLIN) && routeWatch_->drain()) service_.routesChanged();
            // A device activated again has its own settings back: ranked again at once. (Asked
            // every turn: what arrived during a call of its own waits in the connection.)
            if (deviceStates_.serve()) service_.routesChanged();
            // Clients start after the five fixed entries; adding another fixed one means moving
            // this start too.
            for (std::size_t i = 5; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                auto found = clients_.find(fds[i].fd);
                // deliverSmartctl() may have dropped this client earlier in the turn. New
                // connections were accepted before that, so the freed descriptor number cannot
                // belong to a newcomer yet.
                if (found == clients_.end()) continue;
                bool keep = true;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) keep = receive(found->first, found->second);
                // Replies to the requests just read go out in the same turn, without waiting for
                // POLLOUT.
                if (keep && !found->second.out.empty()) keep = flush(found->first, found->second);
                if (!keep) drop(found->first);
            }
            if (monotonic() >= nextTick) {
                // Counted from the due time, not from now, so the steps do not drift. After a
                // stall the missed ones are caught up: due at 100 and reached at 112, steps run on
                // three turns in a row and the next is due at 115.
                nextTick += watchdogPeriod;
                deviceStates_.retry();
                if (service_.watchdogTick()) return 0;
            }
        }
    }

private:
    void accept() {
        for (;;) {
            // The loop ends when accept4 fails, so the listener must be non-blocking: a blocking
            // one would hold up everything else once the queue is empty.
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            std::optional<UnixSocket::Peer> peer = UnixSocket::peerOf(fd);
            std::string refusal = peer ? peerRefusal(*peer, options_) : "no peer credentials";
            if (!refusal.empty()) {
                helperLog("connection refused: " + refusal);
                ::close(fd);
                continue;
            }
            // The serial is raised before use, so the first client gets 1. clientJoined() is
            // matched by clientLeft() in drop(); a refused connection reaches neither.
            clients_[fd] = Client{peer->uid, ++lastSerial_, {}, {}};
            service_.clientJoined();
        }
    }

    // False when the link is to end.
    bool receive(int fd, Client& client) {
        char chunk[8192];
        for (;;) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // Zero means the other side has closed; an unfinished line still in `in` is dropped
            // with the link.
            if (n <= 0) return false;
            client.in.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t end; (end = client.in.find('\n')) != std::string::npos;) {
                if (end > FanHelperWire::longestLine) return false;
                std::optional<nlohmann::json> request =
                    FanHelperWire::object(std::string_view(client.in).substr(0, end));
                // Erased only after parsing, because the view handed to the parser points into
                // this buffer.
                client.in.erase(0, end + 1);
                if (!request || !handle(*request, client)) return false;
            }
            // What remains has no line end yet; without this limit a line that never ends would
            // grow the buffer for good.
            if (client.in.size() > FanHelperWire::longestLine) return false;
            // Sending waits until this method returns, so the replies are measured between reads
            // as well.
            if (client.out.size() > mostUnread) return false;
            // A short read took what there was; poll tells of more.
            if (static_cast<std::size_t>(n) < sizeof chunk) break;
        }
        return client.out.size() <= mostUnread;
    }

    bool flush(int fd, Client& client) {
        while (!client.out.empty()) {
            // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end
            // the whole helper.
            ssize_t n = ::send(fd, client.out.data(), client.out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // The socket is full: the rest stays in `out`, and the next turn asks poll for
            // POLLOUT.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) return false;
            client.out.erase(0, static_cast<std::size_t>(n));
        }
        return client.out.size() <= mostUnread;
    }

    // Finished smartctl runs go to the links that asked, if they are still there.
    void deliverSmartctl() {
        for (SmartctlWorker::Done& done : smartctl_.collect()) {
            for (auto& [fd, client] : clients_) {
                // Matched by serial because the asking client may have left and its descriptor
                // number been given to another.
                if (client.serial != done.client) continue;
                client.out += FanHelperWire::line({{"id", done.id}, {"ok", done.ok}, {"message", done.message}});
                // drop() erases the element the loop stands on, so the loop must be left right
                // after it.
                if (!flush(fd, client)) drop(fd);
                break;
            }
        }
    }

    void drop(int fd) {
        ::close(fd);
        clients_.erase(fd);
        service_.clientLeft();
    }

    // Carries out one request; false when the line is not a request at all.
    bool handle(const nlohmann::json& request, Client& client) {
        auto op = request.find("op");
        if (op == request.end() || !op->is_string()) return false;
        const std::string name = op->get<std::string>();
        const nlohmann::json noArgs = nlohmann::json::object();
        auto found = request.find("args");
        const nlohmann::json& args = found != request.end() ? *found : noArgs;
        // A heartbeat needs no id and gets no reply, so it is dealt with before the id is asked
        // for.
        if (name == FanHelperWire::opHeartbeat) {
            service_.heartbeat();
            return true;
        }
        auto idField = request.find("id");
        if (idField == request.end()) return false;
        std::optional<std::int64_t> id = FanHelperWire::wholeNumber(*idField, INT64_MIN, INT64_MAX);
        // Without a usable id no reply could be matched to its request, so the link ends. From
        // here on a bad request is answered and the link stays.
        if (!id) return false;
        auto reply = [&](bool ok, const std::string& message) {
            client.out += FanHelperWire::line({{"id", *id}, {"ok", ok}, {"message", message}});
        };
        if (!args.is_object()) {
            reply(false, "bad request");
            return true;
        }
        // Looks before indexing, since a const JSON object must not be indexed with a missing key.
        // A missing argument becomes a JSON null.
        auto arg = [&](const char* key) { return args.contains(key) ? args[key] : nlohmann::json(); };
        if (name == FanHelperWire::opStatus) {
            client.out += FanHelperWire::line({{"id", *id}, {"text", service_.status()}});
        } else if (name == FanHelperWire::opSetFan) {
            std::optional<std::int64_t> fan = FanHelperWire::wholeNumber(arg("fan"), INT64_MIN, INT64_MAX);
            const nlohmann::json mode = arg("mode");
            std::optional<double> rpm = FanHelperWire::speed(arg("rpm"));
            // The comma sends the reply and then returns true, which keeps the link.
            if (!fan || !mode.is_string() || !rpm) return reply(false, "bad request"), true;
            auto [ok, message] = service_.setFan(*fan, mode.get<std::string>(), *rpm);
            reply(ok, message);
        } else if (name == FanHelperWire::opResetAll) {
            reply(service_.resetAll(), "");
        } else if (name == FanHelperWire::opSetMemoryLimit) {
            std::optional<std::int64_t> pid = FanHelperWire::wholeNumber(arg("pid"), INT32_MIN, INT32_MAX);
            std::optional<std::int64_t> megabytes = FanHelperWire::wholeNumber(arg("megabytes"), INT64_MIN, INT64_MAX);
            if (!pid || !megabytes) return reply(false, "bad request"), true;
            // The range asked for above makes the cast lossless. The uid is the one recorded when
            // the connection was accepted; nothing in the request can change it.
            auto [ok, message] = service_.setMemoryLimit(static_cast<std::int32_t>(*pid), *megabytes, client.uid);
            reply(ok, message);
        } else if (name == FanHelperWire::opSetLastRank) {
            const nlohmann::json names = arg("names");
            std::vector<std::string> list;
            bool good = names.is_array();
            for (const nlohmann::json& item : good ? names : nlohmann::json::array()) {
                // One item that is not a string refuses the whole list: ["a", 5] sets nothing.
                if (!item.is_string()) good = false;
                else list.push_back(item.get<std::string>());
            }
            if (!good) return reply(false, "bad request"), true;
            auto [ok, message] = service_.setLastRank(list);
            reply(ok, message);
        } else if (name == FanHelperWire::opSmartctlReading) {
            // Only a whole USB disk by its plain name: nothing else reaches smartctl.
            const nlohmann::json disk = arg("disk");
            if (!disk.is_string() || !UsbDisks::isUsbWholeDisk(options_.places.sys, disk.get<std::string>()))
                return reply(false, "bad request"), true;
            // No reply yet: deliverSmartctl() sends it when the run is done, so replies to later
            // requests may overtake it.
            smartctl_.submit(client.serial, *id, disk.get<std::string>());
        } else {
            reply(false, "unknown request");
        }
        return true;
    }

    const HelperOptions& options_;
    // Not closed by this class.
    int listener_;
    HelperService& service_;
    std::map<int, Client> clients_;
    std::uint64_t lastSerial_ = 0;
    // Null when the watch could not be opened.
    std::unique_ptr<RtNetlink::RouteWatch> routeWatch_;
    DeviceStateWatch deviceStates_;
    // Last: it lets a run under way end before the rest goes.
    SmartctlWorker smartctl_;
};

}  // namespace

int serveHelper(const HelperOptions& options, const std::function<int()>& listen) {
    // Blocked first, so that the signals wait for the signalfd in run() instead of ending the
    // process, and so that threads started later inherit the mask.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    HelperService service(options.places, monotonic, helperLog, [sys = options.places.sys] {
        // An unknown state is passed on as 0, other states as their enum value.
        ThermalZones::State state = ThermalZones::state(sys);
        return state == ThermalZones::State::unknown ? 0 : static_cast<int>(state);
    });
    // Done before listening, so that no client's request can come ahead of it.
    service.giveBackLeftovers();
    const int listener = listen();
    if (listener < 0) return 1;
    helperLog("fan helper started, " + std::to_string(service.engine().fans().size()) + " fan(s)");
    // The temporary Server lives until run() returns and is destroyed before the service it refers
    // to.
    return Server(options, listener, service).run(mask);
}
