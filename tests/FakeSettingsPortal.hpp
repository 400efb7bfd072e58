/*
 * Plays a small settings service from a thread of its own: the constructor connects and starts the
 * thread, which claims the bus name, installs one handler for the whole object tree and then runs
 * the bus until told to stop. A read request passes through the static handler to the object, is
 * noted in a list and is answered from the settings table. The table does not change after
 * construction, so the thread reads it without a lock; the list is shared with the test and has
 * one. Destruction joins the thread before the connection goes.
 */
#pragma once
// A stand-in for the desktop's settings portal (org.freedesktop.portal.Settings) on a
// private bus: it answers ReadOne, or only the older Read with the value in one more
// variant, from a table of settings, and "not found" for any other; it keeps what it was
// asked.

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
#include <utility>
#include <vector>

namespace fakeSettingsPortal {

// One setting's value: a flag, a double, an unsigned number or a text.
struct Value {
    // The D-Bus type letter of the value, which picks the one member below that counts; the others
    // stay zero or empty.
    char type = 'b';
    bool flag = false;
    double number = 0;
    std::uint32_t whole = 0;
    std::string text;

    static Value of(bool v) { return {'b', v, 0, 0, {}}; }
    static Value of(double v) { return {'d', false, v, 0, {}}; }
    static Value of(std::uint32_t v) { return {'u', false, 0, v, {}}; }
    static Value of(std::string v) { return {'s', false, 0, 0, std::move(v)}; }
};

using Settings = std::map<std::pair<std::string, std::string>, Value>;

class FakeSettingsPortal {
public:
    // `readOne`: false for a portal older than ReadOne, which answers only Read.
    FakeSettingsPortal(const std::string& address, Settings settings, bool readOne = true)
        : settings_(std::move(settings)), readOne_(readOne) {
        connection_ = std::make_unique<SdBus::Connection>(address);
        thread_ = std::thread([this] { serve(); });
        // Holds the test back until the name and the handler are in place, so that its first call
        // finds them. After 30 seconds it goes on regardless, and ready() tells whether they are
        // there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FakeSettingsPortal() {
        stop_ = true;
        thread_.join();
    }
    FakeSettingsPortal(const FakeSettingsPortal&) = delete;
    FakeSettingsPortal& operator=(const FakeSettingsPortal&) = delete;

    bool ready() const { return ready_; }
    // "Method namespace key", in the order asked.
    std::vector<std::string> asked() {
        std::lock_guard<std::mutex> hold(lock_);
        return asked_;
    }

private:
    static int handle(SdBus::sd_bus_message* m, void* self, void*) {
        return static_cast<FakeSettingsPortal*>(self)->answer(m);
    }

    int answer(SdBus::sd_bus_message* m) {
        const BusServerApi& api = *busServerApi();
        const std::string member = api.member(m);
        if (member != "ReadOne" && member != "Read") return -EINVAL;
        const char* space = nullptr;
        const char* key = nullptr;
        if (connection_->functions().messageRead(m, "ss", &space, &key) < 0) return -EINVAL;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Noted before the refusal below, so a caller that tries ReadOne and falls back to
            // Read leaves two entries.
            asked_.push_back(member + " " + space + " " + key);
        }
        if (member == "ReadOne" && !readOne_)
            return api.replyError(m, "org.freedesktop.DBus.Error.UnknownMethod", "No such method ReadOne");
        const auto found = settings_.find({space, key});
        if (found == settings_.end())
            return api.replyError(m, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        const Value& v = found->second;
        // Read wraps once more: a true flag goes out as a variant holding a variant holding b 1,
        // where ReadOne sends a variant holding b 1.
        const bool nested = member == "Read";
        switch (v.type) {
            case 'b': return nested ? api.reply(m, "v", "v", "b", int(v.flag)) : api.reply(m, "v", "b", int(v.flag));
            case 'd': return nested ? api.reply(m, "v", "v", "d", v.number) : api.reply(m, "v", "d", v.number);
            case 'u': return nested ? api.reply(m, "v", "v", "u", v.whole) : api.reply(m, "v", "u", v.whole);
            default: return nested ? api.reply(m, "v", "v", "s", v.text.c_str()) : api.reply(m, "v", "s", v.text.c_str());
        }
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(connection_->handle(), "org.freedesktop.portal.Desktop", 0) < 0) return;
        if (api.addFallback(connection_->handle(), nullptr, "/", &FakeSettingsPortal::handle, this) < 0) return;
        ready_ = true;
        while (!stop_) {
            // Waits only when nothing was left to process, and for 20 ms at most (the unit is
            // microseconds), so a set stop_ is soon noticed.
            if (api.process(connection_->handle(), nullptr) == 0) api.wait(connection_->handle(), 20'000);
        }
    }

    Settings settings_;
    bool readOne_;
    std::unique_ptr<SdBus::Connection> connection_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::mutex lock_;
    std::vector<std::string> asked_;
};

}  // namespace fakeSettingsPortal
