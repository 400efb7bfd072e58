/*
 * Serves canned device and connection answers over D-Bus while a test looks on. The constructor
 * opens the connection and starts a thread, which claims the bus name, registers one handler for
 * the object tree and then alternates between sending a requested signal and processing calls.
 * Each call lands in `answer`, which chooses by member name and object path; `read` and `write`
 * convert settings from and to the wire form. The test steers and inspects the same state from its
 * own thread, so both sides take `lock_`. A successful Reapply or a reactivation replaces the
 * applied settings and raises the version, which makes a version read earlier stale.
 */
#pragma once
// A stand-in for NetworkManager served on a private bus (a dbus-daemon of the test's own)
// from a thread of the test program: one device for one link, with an applied connection
// of a few sections that Reapply replaces (refusing a stale version), and its activation
// announced on demand. The bus tells its users the test program's id, so the stand-in is
// in the network namespace the test program's main thread is in.

#include "PrivateBus.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace fakeNetworkManager {

using SdBus::sd_bus_message;

// A setting's value, of the types the stand-in's connection uses.
using Value = std::variant<std::string, bool, std::int64_t, std::int32_t>;
// Sections ("connection", "ipv4", …) of settings by name.
using Settings = std::map<std::string, std::map<std::string, Value>>;

// What a Reapply carried.
struct Reapplied {
    Settings settings;
    // The version id the caller sent, not the one held here at the time; the two differ in a
    // refused call.
    std::uint64_t version = 0;
};

// After construction the bus connection is used by the serving thread alone; the public methods
// touch just the fields under `lock_` and the atomics.
class FakeNetworkManager {
public:
    struct Device {
        std::string name = "a0";
        std::uint32_t ifindex = 0;
        bool managed = true;
        bool external = false;  // its active connection set up by someone else
        bool flags = true;      // whether the active connection has StateFlags at all
        // 100 is NetworkManager's "activated"; with another value GetAppliedConnection answers
        // NotActive.
        std::uint32_t state = 100;
        // Slept on the serving thread, so calls queued behind the delayed one wait as well.
        std::chrono::milliseconds delay{0};  // before each answer of its own
    };
    static constexpr const char* devicePath = "/org/freedesktop/NetworkManager/Devices/3";
    static constexpr const char* activePath = "/org/freedesktop/NetworkManager/ActiveConnection/7";

    FakeNetworkManager(const std::string& address, Device device) : device_(std::move(device)) {
        connection_ = std::make_unique<SdBus::Connection>(address);
        // Started in the body, when the members are already initialised and `connection_` is set:
        // the thread uses them at once.
        thread_ = std::thread([this] { serve(); });
        // Ready once it serves; a loaded machine may take seconds to get there.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FakeNetworkManager() {
        // The loop sees the flag after its current turn, normally within the 20 ms wait plus a
        // device delay. The join has to come before the members go, as the thread still uses the
        // connection and the lock.
        stop_ = true;
        thread_.join();
    }
    FakeNetworkManager(const FakeNetworkManager&) = delete;
    FakeNetworkManager& operator=(const FakeNetworkManager&) = delete;

    bool ready() const { return ready_; }

    // The connection as first applied: no route metric of its own.
    static Settings given() {
        return {{"connection",
                 {{"id", Value(std::string("Wired one"))},
                  {"uuid", Value(std::string("3f6c1a52-8d1e-4a43-9b7e-2b1f0c6d9a10"))},
                  {"type", Value(std::string("802-3-ethernet"))},
                  {"autoconnect-priority", Value(std::int32_t{-5})}}},
                {"ipv4", {{"method", Value(std::string("auto"))}, {"may-fail", Value(false)}}},
                {"ipv6", {{"method", Value(std::string("auto"))}, {"addr-gen-mode", Value(std::int32_t{1})}}}};
    }

    // A copy, in order of arrival, with the refused calls included.
    std::vector<Reapplied> reapplied() {
        std::lock_guard<std::mutex> hold(lock_);
        return reapplied_;
    }
    std::uint64_t version() {
        std::lock_guard<std::mutex> hold(lock_);
        return version_;
    }
    // The next `count` Reapply calls are refused as stale: someone else applied meanwhile.
    void refuse(int count) {
        std::lock_guard<std::mutex> hold(lock_);
        // Sets the count instead of adding to it: `refuse(2)` followed by `refuse(1)` leaves one
        // refusal.
        refusals_ = count;
    }
    // The device activated anew from its settings: their own values applied, announced
    // unless `quietly` (as when someone else applies settings to it).
    void reactivate(bool quietly = false) {
        std::lock_guard<std::mutex> hold(lock_);
        applied_ = given();
        ++version_;
        // The serving thread sends the signal on its next turn. This is a flag, not a counter, so
        // two calls before that turn give one signal.
        announce_ = !quietly;
    }

private:
    std::unique_ptr<SdBus::Connection> connection_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    // Constant, so the serving thread may read it without the lock.
    const Device device_;
    std::mutex lock_;
    Settings applied_ = given();
    // Starts above 0 and only grows, so a Reapply carrying version 0 is refused.
    std::uint64_t version_ = 5;
    int refusals_ = 0;
    bool announce_ = false;
    std::vector<Reapplied> reapplied_;

    const SdBus::Api& client() const { return connection_->functions(); }

    // `self` is the pointer given to `addFallback`.
    static int handle(sd_bus_message* m, void* self, void*) { return static_cast<FakeNetworkManager*>(self)->answer(m); }

    // Returns what sd-bus expects of a handler: a negative errno becomes an error reply to the
    // caller.
    int answer(sd_bus_message* m) {
        const BusServerApi& api = *busServerApi();
        const std::string member = api.member(m);
        const std::string path = api.path(m);
        // Before the lock is taken, so a test calling `version()` or `refuse()` isn't held up by
        // the delay.
        std::this_thread::sleep_for(device_.delay);
        std::lock_guard<std::mutex> hold(lock_);
        if (member == "GetDeviceByIpIface") {
            const char* name = nullptr;
            client().messageRead(m, "s", &name);
            if (!name || name != device_.name)
                return api.replyError(m, "org.freedesktop.NetworkManager.UnknownDevice", "No device found");
            return api.reply(m, "o", devicePath);
        }
        if (member == "Get") {
            const char* interface = nullptr;
            const char* property = nullptr;
            client().messageRead(m, "ss", &interface, &property);
            const std::string p = property ? property : "";
            if (path == devicePath && p == "Managed") return api.reply(m, "v", "b", static_cast<int>(device_.managed));
            if (path == devicePath && p == "Ifindex") return api.reply(m, "v", "u", device_.ifindex);
            if (path == devicePath && p == "State") return api.reply(m, "v", "u", device_.state);
            if (path == devicePath && p == "ActiveConnection") return api.reply(m, "v", "o", activePath);
            if (path == activePath && p == "StateFlags" && device_.flags)
                return api.reply(m, "v", "u", device_.external ? 0x80u | 0x0fu : 0x0fu);
            // Also reached for StateFlags when `flags` is false: the caller gets an error, as for
            // a property that does not exist.
            return -EINVAL;
        }
        if (path != devicePath) return -EINVAL;
        if (member == "GetAppliedConnection") {
            if (device_.state != 100)
                return api.replyError(m, "org.freedesktop.NetworkManager.Device.NotActive", "Device is not activated");
            sd_bus_message* reply = nullptr;
            if (api.newMethodReturn(m, &reply) < 0) return -ENOMEM;
            SdBus::Message owned(reply);
            write(reply, applied_);
            client().messageAppend(reply, "t", version_);
            return api.send(connection_->handle(), reply, nullptr);
        }
        if (member == "Reapply") {
            Reapplied got;
            got.settings = read(m);
            std::uint32_t flags = 0;
            client().messageRead(m, "tu", &got.version, &flags);
            // Recorded before the version is judged, so a test can see the attempts that were
            // refused.
            reapplied_.push_back(got);
            if (refusals_ > 0 || got.version != version_) {
                if (refusals_ > 0) {
                    --refusals_;
                    // Raised so that a retry with the old version fails too. From version 5 with
                    // one refusal pending, a Reapply with 5 is refused and leaves 6; a second with
                    // 5 is a plain mismatch; one with 6 is taken and leaves 7.
                    ++version_;
                }
                return api.replyError(m, "org.freedesktop.NetworkManager.Device.VersionIdMismatch",
                                      "Version id mismatch");
            }
            // Replaces the whole connection: sections or keys left out of the call are gone
            // afterwards.
            applied_ = got.settings;
            ++version_;
            return api.reply(m, "");
        }
        return -EINVAL;
    }

    // Appends one `a{sa{sv}}`. Containers must be closed in the reverse order of opening, or the
    // message cannot be sent.
    void write(sd_bus_message* m, const Settings& settings) const {
        const SdBus::Api& c = client();
        c.messageOpenContainer(m, 'a', "{sa{sv}}");
        for (const auto& [section, values] : settings) {
            c.messageOpenContainer(m, 'e', "sa{sv}");
            c.messageAppend(m, "s", section.c_str());
            c.messageOpenContainer(m, 'a', "{sv}");
            for (const auto& [key, value] : values) {
                c.messageOpenContainer(m, 'e', "sv");
                c.messageAppend(m, "s", key.c_str());
                if (auto* s = std::get_if<std::string>(&value)) c.messageAppend(m, "v", "s", s->c_str());
                // sd-bus takes a "b" argument as an int, hence the cast.
                if (auto* b = std::get_if<bool>(&value)) c.messageAppend(m, "v", "b", static_cast<int>(*b));
                if (auto* x = std::get_if<std::int64_t>(&value)) c.messageAppend(m, "v", "x", *x);
                if (auto* i = std::get_if<std::int32_t>(&value)) c.messageAppend(m, "v", "i", *i);
                c.messageCloseContainer(m);
            }
            c.messageCloseContainer(m);
            c.messageCloseContainer(m);
        }
        c.messageCloseContainer(m);
    }

    // Leaves the message just behind the settings, where `answer` goes on to read the version and
    // flags.
    Settings read(sd_bus_message* m) const {
        const SdBus::Api& c = client();
        Settings settings;
        c.messageEnterContainer(m, 'a', "{sa{sv}}");
        while (c.messageEnterContainer(m, 'e', "sa{sv}") > 0) {
            const char* section = nullptr;
            c.messageRead(m, "s", &section);
            // Creates the entry even if the section holds no keys, so an empty section is kept.
            auto& values = settings[section];
            c.messageEnterContainer(m, 'a', "{sv}");
            while (c.messageEnterContainer(m, 'e', "sv") > 0) {
                const char* key = nullptr;
                c.messageRead(m, "s", &key);
                char type = 0;
                const char* contents = nullptr;
                // The variant's type has to be known before it can be entered; for a variant,
                // `contents` is the signature of the value inside.
                c.messagePeekType(m, &type, &contents);
                const std::string signature = contents ? contents : "";
                c.messageEnterContainer(m, 'v', signature.c_str());
                if (signature == "s") {
                    const char* s = nullptr;
                    c.messageRead(m, "s", &s);
                    values[key] = std::string(s);
                } else if (signature == "b") {
                    int b = 0;
                    c.messageRead(m, "b", &b);
                    values[key] = b != 0;
                } else if (signature == "x") {
                    std::int64_t x = 0;
                    c.messageRead(m, "x", &x);
                    values[key] = x;
                } else if (signature == "i") {
                    std::int32_t i = 0;
                    c.messageRead(m, "i", &i);
                    values[key] = i;
                } else {
                    // Skipping keeps the read position right for the exits below. The value is
                    // kept as a marker, for example "?u" for an unsigned number, so the key still
                    // shows up in what was recorded.
                    c.messageSkip(m, signature.c_str());
                    values[key] = "?" + signature;
                }
                // Leaves the variant, then the key's entry.
                c.messageExitContainer(m);
                c.messageExitContainer(m);
            }
            // Leaves the array of keys, then the section's entry.
            c.messageExitContainer(m);
            c.messageExitContainer(m);
        }
        c.messageExitContainer(m);
        return settings;
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(connection_->handle(), "org.freedesktop.NetworkManager", 0) < 0) return;
        // Registered at the root, the fallback receives calls for paths below it too, which is why
        // `answer` checks paths itself.
        if (api.addFallback(connection_->handle(), nullptr, "/", &FakeNetworkManager::handle, this) < 0) return;
        ready_ = true;
        while (!stop_) {
            bool announce = false;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // Takes the request and clears it in one step. The lock is released before
                // `process`, which may run `answer`; that locks the same non-recursive mutex.
                std::swap(announce, announce_);
            }
            if (announce)
                api.emitSignal(connection_->handle(), devicePath, "org.freedesktop.NetworkManager.Device",
                               "StateChanged", "uuu", 100u, 30u, 0u);
            // Waits just when nothing was left to process, for at most 20 ms (the time is in
            // microseconds), so a stop or an announcement is noticed soon.
            if (api.process(connection_->handle(), nullptr) == 0) api.wait(connection_->handle(), 20'000);
        }
    }
};

}  // namespace fakeNetworkManager
