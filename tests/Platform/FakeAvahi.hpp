/*
 * A thread of the object's own claims the service name, registers one handler for all object
 * paths, then alternates between sending queued signals and processing calls. The handler picks
 * its branch by method name and keeps groups and browsers in maps keyed by the paths it handed
 * out. Signals caused by a call are queued, not sent at once, so that they follow its reply. The
 * maps and the queue are used on the serving thread alone and need no lock; the two atomic flags
 * carry start and stop between threads.
 */
#pragma once
// A stand-in for Avahi's D-Bus API served on a private bus: entry groups whose services
// become visible when committed, and service browsers told of them (ItemNew, ItemRemove,
// AllForNow) and able to resolve them. No network is involved.

#include "PrivateBus.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fakeAvahi {

using namespace std::chrono_literals;

class FakeAvahi {
public:
    // Blocks until the service answers on the bus, for at most five seconds. If serve gives up
    // early, ready_ stays false and the wait runs its full time, so a test checks ready() before
    // going on.
    explicit FakeAvahi(const std::string& address) {
        connection_ = std::make_unique<SdBus::Connection>(address);
        thread_ = std::thread([this] { serve(); });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!ready_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    }
    // The loop sees the flag after at most one 20 ms wait. Joining here, before the members are
    // destroyed, keeps the connection alive for as long as the thread uses it.
    ~FakeAvahi() {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }

private:
    // Starts out blank when its group is created, is filled by AddService, and is hidden from
    // browsers and resolvers until committed is set.
    struct Entry {
        std::string name, type;
        std::uint16_t port = 0;
        std::vector<std::string> txt;
        bool committed = false;
    };

    std::unique_ptr<SdBus::Connection> connection_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    // Groups and browsers share this counter: a group made first gets EntryGroup1, and a browser
    // made next gets ServiceBrowser2.
    int next_ = 0;
    std::map<std::string, Entry> groups_;         // path → its one service
    std::map<std::string, std::string> browsers_;  // path → type
    std::deque<std::function<void()>> after_;      // signals sent once the reply is out

    const SdBus::Api& sd() { return connection_->functions(); }

    // The bus takes a plain function pointer, so the object travels as the user data given to
    // addFallback.
    static int handle(SdBus::sd_bus_message* m, void* self, void*) { return static_cast<FakeAvahi*>(self)->answer(m); }

    void item(const char* member, const std::string& browser, const Entry& e) {
        busServerApi()->emitSignal(connection_->handle(), browser.c_str(), "org.freedesktop.Avahi.ServiceBrowser",
                                   member, "iisssu", 2, 0, e.name.c_str(), e.type.c_str(), "local", 0u);
    }

    // Follows sd-bus's convention for handlers: a negative errno is turned into an error reply,
    // and a positive result means the call has been answered.
    int answer(SdBus::sd_bus_message* m) {
        const BusServerApi& api = *busServerApi();
        const std::string member = api.member(m);
        const std::string path = api.path(m);
        if (member == "EntryGroupNew") {
            std::string group = "/Client1/EntryGroup" + std::to_string(++next_);
            groups_[group] = {};
            return api.reply(m, "o", group.c_str());
        }
        if (member == "AddService") {
            std::int32_t i = 0, p = 0;
            std::uint32_t flags = 0;
            const char *name = nullptr, *type = nullptr, *domain = nullptr, *host = nullptr;
            std::uint16_t port = 0;
            // Arguments must be read in signature order, so domain and host are read although
            // nothing uses them. The strings point into the message, which is why the entry copies
            // them.
            if (sd().messageRead(m, "iiussssq", &i, &p, &flags, &name, &type, &domain, &host, &port) < 0) return -EINVAL;
            Entry& e = groups_[path];
            e.name = name;
            e.type = type;
            e.port = port;
            sd().messageEnterContainer(m, 'a', "ay");
            // Each TXT record is a byte array of its own. Peeking gives 0 at the end of the outer
            // array, which ends the loop, and the explicit size keeps any zero bytes in a record.
            for (;;) {
                const void* data = nullptr;
                std::size_t size = 0;
                if (sd().messagePeekType(m, nullptr, nullptr) <= 0) break;
                if (sd().messageReadArray(m, 'y', &data, &size) < 0) break;
                e.txt.emplace_back(static_cast<const char*>(data), size);
            }
            sd().messageExitContainer(m);
            return api.reply(m, "");
        }
        if (member == "Commit") {
            Entry& e = groups_[path];
            e.committed = true;
            // The closure takes its own copy of the entry, since the group may be freed before the
            // signal goes out.
            for (const auto& [browser, type] : browsers_)
                if (type == e.type) after_.push_back([this, browser = browser, e] { item("ItemNew", browser, e); });
            return api.reply(m, "");
        }
        if (member == "Free") {
            auto it = groups_.find(path);
            if (it != groups_.end()) {
                // Copied before the erase because the removal signals still need its name and
                // type. A group that was never committed goes without a signal, and an unknown
                // path still gets a plain reply.
                Entry e = it->second;
                groups_.erase(it);
                for (const auto& [browser, type] : browsers_)
                    if (type == e.type && e.committed)
                        after_.push_back([this, browser = browser, e] { item("ItemRemove", browser, e); });
            }
            return api.reply(m, "");
        }
        if (member == "ServiceBrowserNew") {
            std::int32_t i = 0, p = 0;
            const char *type = nullptr, *domain = nullptr;
            std::uint32_t flags = 0;
            if (sd().messageRead(m, "iissu", &i, &p, &type, &domain, &flags) < 0) return -EINVAL;
            std::string browser = "/Client1/ServiceBrowser" + std::to_string(++next_);
            browsers_[browser] = type;
            for (const auto& [group, e] : groups_)
                if (e.committed && e.type == type) after_.push_back([this, browser, e = e] { item("ItemNew", browser, e); });
            // Queued after the existing entries, so it marks the end of the initial listing: with
            // one matching service the browser gets ItemNew, then AllForNow. Both follow the reply
            // that tells the client the browser's path.
            after_.push_back([this, browser] {
                busServerApi()->emitSignal(connection_->handle(), browser.c_str(),
                                           "org.freedesktop.Avahi.ServiceBrowser", "AllForNow", "");
            });
            return api.reply(m, "o", browser.c_str());
        }
        if (member == "ResolveService") {
            std::int32_t i = 0, p = 0, aprotocol = 0;
            const char *name = nullptr, *type = nullptr, *domain = nullptr;
            std::uint32_t flags = 0;
            if (sd().messageRead(m, "iisssiu", &i, &p, &name, &type, &domain, &aprotocol, &flags) < 0) return -EINVAL;
            // The first committed entry with this name and type answers; the caller's interface
            // and protocol are echoed back.
            for (const auto& [group, e] : groups_) {
                if (!e.committed || e.name != name || e.type != type) continue;
                SdBus::sd_bus_message* reply = nullptr;
                // Built piece by piece because the number of TXT records varies. The appends must
                // keep this order, as they make up the reply's signature.
                if (api.newMethodReturn(m, &reply) < 0) return -ENOMEM;
                sd().messageAppend(reply, "iissssisq", i, p, name, type, domain, "studio.local", 0, "127.0.0.1", e.port);
                sd().messageOpenContainer(reply, 'a', "ay");
                for (const std::string& t : e.txt) sd().messageAppendArray(reply, 'y', t.data(), t.size());
                sd().messageCloseContainer(reply);
                sd().messageAppend(reply, "u", 0u);
                int r = api.send(connection_->handle(), reply, nullptr);
                sd().messageUnref(reply);
                // The reply was already sent by hand, so 1 keeps the bus from answering the call
                // again.
                return r < 0 ? r : 1;
            }
            // Also the answer for a service whose group was freed between its announcement and
            // this call.
            return api.replyError(m, "org.freedesktop.Avahi.TimeoutError", "not found");
        }
        return -EINVAL;
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(connection_->handle(), "org.freedesktop.Avahi", 0) < 0) return;
        // A fallback on the root receives calls for every path below it, so new groups and
        // browsers need no registration of their own.
        if (api.addFallback(connection_->handle(), nullptr, "/", &FakeAvahi::handle, this) < 0) return;
        // Set only once both the name and the handler are in place, so a client that waited for it
        // finds a service that answers.
        ready_ = true;
        while (!stop_) {
            // A handler's reply goes out during process, so draining the queue on the next round
            // puts the signals behind it.
            while (!after_.empty()) {
                std::function<void()> send = std::move(after_.front());
                after_.pop_front();
                send();
            }
            // Waits only when nothing was left to process. The timeout is in microseconds and
            // bounds how long a stop can go unnoticed.
            if (api.process(connection_->handle(), nullptr) == 0) api.wait(connection_->handle(), 20'000);
        }
    }
};

}  // namespace fakeAvahi
