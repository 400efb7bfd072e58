// The registry of the local network: Avahi's D-Bus API. A publication is an entry group of
// one service, kept while its connection stays open; a browse is a service browser whose
// finds are resolved for their address and TXT record, watched on a thread of its own.

#include "Platform/Discovery.hpp"

#include "Platform/SdBus.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace Discovery {

namespace {

constexpr const char* avahiName = "org.freedesktop.Avahi";
constexpr const char* serverInterface = "org.freedesktop.Avahi.Server";
constexpr const char* groupInterface = "org.freedesktop.Avahi.EntryGroup";
constexpr const char* browserInterface = "org.freedesktop.Avahi.ServiceBrowser";
constexpr std::int32_t anyInterface = -1;
constexpr std::int32_t anyProtocol = -1;
// Applies to one call, so a sequence of calls can take several times as long.
constexpr std::uint64_t callTimeout = 5'000'000;  // µs

// The group's path on its connection; freeing it ends the publication.
class Publication : public Handle {
public:
    Publication(std::unique_ptr<SdBus::Connection> bus, std::string group) : bus_(std::move(bus)), group_(std::move(group)) {}
    // Waits for the daemon's reply, up to callTimeout, while bus_ is still open. Errors are
    // swallowed because a destructor must not throw.
    ~Publication() override {
        try {
            SdBus::Message free = bus_->methodCall(avahiName, group_.c_str(), groupInterface, "Free");
            bus_->call(free, callTimeout);
        } catch (const SdBus::SdBusError&) {
            // The daemon frees it with the connection anyway.
        }
    }

private:
    std::unique_ptr<SdBus::Connection> bus_;
    std::string group_;
};

// Writes the TXT record as an array of byte arrays, one "key=value" per entry. Lengths are passed
// explicitly, so a value may contain zero bytes. In AddService this is the last argument and has
// to be appended after the others.
void appendTxt(const SdBus::Api& api, SdBus::sd_bus_message* m, const std::map<std::string, std::string>& txt) {
    SdBus::check(api.messageOpenContainer(m, 'a', "ay"), "txt");
    for (const auto& [key, value] : txt) {
        const std::string entry = key + "=" + value;
        SdBus::check(api.messageAppendArray(m, 'y', entry.data(), entry.size()), "txt entry");
    }
    SdBus::check(api.messageCloseContainer(m), "txt");
}

// Reads what appendTxt() writes, with the message positioned at the array. Values are split at the
// first '=', so "path=/a=b" gives "path" the value "/a=b". An entry without '=' becomes a key with
// an empty value, and of two entries with the same key the first is kept, since emplace does not
// overwrite.
std::map<std::string, std::string> readTxt(const SdBus::Api& api, SdBus::sd_bus_message* m) {
    std::map<std::string, std::string> txt;
    SdBus::check(api.messageEnterContainer(m, 'a', "ay"), "txt");
    for (;;) {
        const void* data = nullptr;
        std::size_t size = 0;
        int r = api.messagePeekType(m, nullptr, nullptr);
        SdBus::check(r, "txt entry");
        // Peeking returns 0 at the end of the array, which is how the loop knows it has read the
        // last entry.
        if (r == 0) break;
        SdBus::check(api.messageReadArray(m, 'y', &data, &size), "txt entry");
        std::string entry(static_cast<const char*>(data), size);
        std::size_t equals = entry.find('=');
        // An entry without a key cannot be stored in the map and is passed over.
        if (equals == 0 || entry.empty()) continue;
        if (equals == std::string::npos) txt.emplace(entry, "");
        else txt.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    SdBus::check(api.messageExitContainer(m), "txt");
    return txt;
}

// Asks the daemon for an empty group, adds the service to it and commits it, on a connection made
// for this publication alone. An error at any step is thrown as SdBusError for publish() to
// handle.
std::unique_ptr<Handle> publishOn(const std::string& address, const std::string& name, const std::string& type,
                                  std::uint16_t port, const std::map<std::string, std::string>& txt) {
    auto bus = std::make_unique<SdBus::Connection>(address);
    const SdBus::Api& api = bus->functions();
    SdBus::Message request = bus->methodCall(avahiName, "/", serverInterface, "EntryGroupNew");
    SdBus::Message reply = bus->call(request, callTimeout);
    const char* path = nullptr;
    SdBus::check(api.messageRead(reply.get(), "o", &path), "entry group");
    // Copied because the text belongs to the reply message.
    const std::string group = path;
    // The Connection is about to move into the Publication. Moving the unique_ptr leaves the
    // object itself in place, so this reference stays good for the remaining calls.
    SdBus::Connection& b = *bus;
    auto publication = std::make_unique<Publication>(std::move(bus), group);  // frees the group on every way out

    SdBus::Message add = b.methodCall(avahiName, group.c_str(), groupInterface, "AddService");
    SdBus::check(api.messageAppend(add.get(), "iiussssq", anyInterface, anyProtocol, 0u, name.c_str(), type.c_str(), "",
                                   "", port),
                 "service");
    appendTxt(api, add.get(), txt);
    b.call(add, callTimeout);
    // The daemon announces nothing of a group until it is committed.
    SdBus::Message commit = b.methodCall(avahiName, group.c_str(), groupInterface, "Commit");
    b.call(commit, callTimeout);
    return publication;
}

// sd-bus gives its deadlines as absolute CLOCK_MONOTONIC times in µs, so loop() needs the same
// clock to work out how long to wait.
std::uint64_t monotonicMicros() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000;
}

// One service browser and the services it found, resolved.
class Browse : public Handle {
public:
    Browse(std::string address, std::string type, Results results)
        : address_(std::move(address)), type_(std::move(type)), results_(std::move(results)) {
        // Without this descriptor the thread could not be told to end, so none is started and the
        // browse finds nothing.
        stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop_ >= 0) thread_ = std::thread([this] { run(); });
    }
    // Writing to the eventfd wakes the poll in loop(), and the join then guarantees that the
    // results are not called afterwards. A call to the daemon in progress is waited for too. The
    // handle must not be dropped from within the results callback, since the thread would then be
    // joining itself.
    ~Browse() override {
        if (thread_.joinable()) {
            std::uint64_t one = 1;
            while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
            }
            thread_.join();
        }
        if (stop_ >= 0) ::close(stop_);
    }

private:
    // A find as the browser names it: interface, protocol, name, type, domain.
    using Key = std::tuple<std::int32_t, std::int32_t, std::string, std::string, std::string>;

    // Body of the browse's thread. The connection is local to it and is used by this thread alone;
    // the callbacks registered below get this object as their data, which is valid because the
    // destructor joins the thread before the members go.
    void run() {
        try {
            SdBus::Connection bus(address_);
            const SdBus::Api& api = bus.functions();
            bus_ = &bus;
            // Avahi sends a browser's signals to its own client only, and the library holds
            // those that come during the call below until the loop processes them.
            SdBus::check(api.matchSignal(bus.handle(), nullptr, avahiName, nullptr, browserInterface, "ItemNew",
                                         &Browse::onItemNew, this),
                         "browser signals");
            SdBus::check(api.matchSignal(bus.handle(), nullptr, avahiName, nullptr, browserInterface, "ItemRemove",
                                         &Browse::onItemRemove, this),
                         "browser signals");
            SdBus::check(api.matchSignal(bus.handle(), nullptr, avahiName, nullptr, browserInterface, "AllForNow",
                                         &Browse::onAllForNow, this),
                         "browser signals");
            SdBus::check(api.matchSignal(bus.handle(), nullptr, avahiName, nullptr, browserInterface, "Failure",
                                         &Browse::onFailure, this),
                         "browser signals");
            // Sent after the four matches are in place, because the daemon may report finds at
            // once. The browser's path in the reply is not needed: the matches leave the path
            // open.
            SdBus::Message request = bus.methodCall(avahiName, "/", serverInterface, "ServiceBrowserNew");
            SdBus::check(api.messageAppend(request.get(), "iissu", anyInterface, anyProtocol, type_.c_str(), "", 0u),
                         "browser");
            bus.call(request, callTimeout);
            loop(bus);
        } catch (const SdBus::SdBusError&) {
            // No bus or no daemon: nothing is found.
        }
        bus_ = nullptr;
    }

    void loop(SdBus::Connection& bus) {
        const SdBus::Api& api = bus.functions();
        // Queued messages are handled before the first poll, since signals that came during the
        // call in run() are already off the socket and would not wake it.
        for (;;) {
            int processed;
            while ((processed = api.process(bus.handle(), nullptr)) > 0) {
            }
            // A Failure signal from the daemon ends the browse here, once the queue is empty.
            if (processed < 0 || failed_) return;
            std::uint64_t due = UINT64_MAX;
            int wait = -1;
            if (api.getTimeout(bus.handle(), &due) >= 0 && due != UINT64_MAX) {
                std::uint64_t now = monotonicMicros();
                // Rounded up to whole milliseconds, so 1200 µs left waits 2 ms. Rounding down
                // would wake too early and spin with waits of 0 until the deadline. With no
                // deadline the wait stays -1, which is without limit.
                wait = due <= now ? 0 : static_cast<int>(std::min<std::uint64_t>((due - now + 999) / 1000, INT_MAX));
            }
            int events = api.getEvents(bus.handle());
            pollfd fds[2] = {{api.getFd(bus.handle()), static_cast<short>(events < 0 ? POLLIN : events), 0},
                             {stop_, POLLIN, 0}};
            if (::poll(fds, 2, wait) < 0 && errno != EINTR) return;
            // The eventfd is not read back, as a single write to it means the end.
            if (fds[1].revents != 0) return;
        }
    }

    // The find a signal names, when it is of our type.
    std::optional<Key> readKey(SdBus::sd_bus_message* m) {
        std::int32_t interface = 0, protocol = 0;
        const char *name = nullptr, *type = nullptr, *domain = nullptr;
        if (bus_->functions().messageRead(m, "iisss", &interface, &protocol, &name, &type, &domain) < 0) return std::nullopt;
        if (type_ != type) return std::nullopt;
        return Key{interface, protocol, name, type, domain};
    }

    // Runs inside process() on the browse's thread and makes a blocking call to resolve the find.
    // One that does not resolve is left out without ending the browse. Finds before AllForNow are
    // stored silently, so the first report holds the whole first look.
    static int onItemNew(SdBus::sd_bus_message* m, void* self, SdBus::sd_bus_error*) {
        auto* browse = static_cast<Browse*>(self);
        std::optional<Key> key = browse->readKey(m);
        if (!key) return 0;
        if (std::optional<Service> service = browse->resolve(*key)) {
            browse->found_[*key] = std::move(*service);
            if (browse->reported_) browse->report();
        }
        return 0;
    }

    static int onItemRemove(SdBus::sd_bus_message* m, void* self, SdBus::sd_bus_error*) {
        auto* browse = static_cast<Browse*>(self);
        std::optional<Key> key = browse->readKey(m);
        // A find that was not resolved is not in found_, so its removal changes nothing and is not
        // reported.
        if (key && browse->found_.erase(*key) > 0 && browse->reported_) browse->report();
        return 0;
    }

    // Reports even an empty set, so the caller learns that the first look is over.
    static int onAllForNow(SdBus::sd_bus_message*, void* self, SdBus::sd_bus_error*) {
        auto* browse = static_cast<Browse*>(self);
        browse->reported_ = true;
        browse->report();
        return 0;
    }

    static int onFailure(SdBus::sd_bus_message*, void* self, SdBus::sd_bus_error*) {
        static_cast<Browse*>(self)->failed_ = true;
        return 0;
    }

    // The service's address, port and TXT record; nothing when it does not resolve.
    std::optional<Service> resolve(const Key& key) {
        try {
            const SdBus::Api& api = bus_->functions();
            const auto& [interface, protocol, name, type, domain] = key;
            SdBus::Message request = bus_->methodCall(avahiName, "/", serverInterface, "ResolveService");
            // Interface and protocol are those the find was seen on, while the address asked for
            // may be of either family.
            SdBus::check(api.messageAppend(request.get(), "iisssiu", interface, protocol, name.c_str(), type.c_str(),
                                           domain.c_str(), anyProtocol, 0u),
                         "resolve");
            SdBus::Message reply = bus_->call(request, callTimeout);
            std::int32_t i = 0, p = 0, aprotocol = 0;
            const char *rName = nullptr, *rType = nullptr, *rDomain = nullptr, *host = nullptr, *address = nullptr;
            std::uint16_t port = 0;
            SdBus::check(api.messageRead(reply.get(), "iissssisq", &i, &p, &rName, &rType, &rDomain, &host, &aprotocol,
                                         &address, &port),
                         "resolved service");
            // The strings read above belong to the reply and are copied here. The host is the
            // numeric address, not the host name. The TXT record follows the port in the reply, so
            // it has to be read after the fields above.
            Service s;
            s.name = rName;
            s.type = rType;
            s.host = address;
            s.port = port;
            s.txt = readTxt(api, reply.get());
            return s;
        } catch (const SdBus::SdBusError&) {
            return std::nullopt;
        }
    }

    // One service seen on several interfaces has several keys in found_. Sorting brings equal
    // services together for unique to drop; those that differ in any field, such as the address,
    // stay separate.
    void report() {
        std::vector<Service> all;
        for (const auto& [key, service] : found_) all.push_back(service);
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        results_(std::move(all));
    }

    std::string address_;
    std::string type_;
    Results results_;
    int stop_ = -1;
    // Points to the connection local to run(), and is null before it opens and after the loop has
    // ended.
    SdBus::Connection* bus_ = nullptr;
    // Touched by the browse's thread alone, as are the two flags below, so no lock is needed.
    std::map<Key, Service> found_;
    bool reported_ = false;
    bool failed_ = false;
    std::thread thread_;
};

class Avahi : public Registry {
public:
    explicit Avahi(std::string address) : address_(std::move(address)) {}

    // Connects and makes its calls on the caller's thread, so it can block for several timeouts.
    // The caller gets a handle in either case and is not told of a failure.
    std::unique_ptr<Handle> publish(const std::string& name, const std::string& type, std::uint16_t port,
                                    const std::map<std::string, std::string>& txt) override {
        try {
            return publishOn(address_, name, type, port, txt);
        } catch (const SdBus::SdBusError&) {
            return std::make_unique<Handle>();  // no bus or no daemon: nothing is announced
        }
    }

    // Returns without waiting for the bus, which the browse's own thread connects to.
    std::unique_ptr<Handle> browse(const std::string& type, Results onResults) override {
        return std::make_unique<Browse>(address_, type, std::move(onResults));
    }

private:
    std::string address_;
};

}  // namespace

std::shared_ptr<Registry> avahi(std::string busAddress) { return std::make_shared<Avahi>(std::move(busAddress)); }

}  // namespace Discovery
