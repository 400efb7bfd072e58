// The names of active connections, asked of a stand-in for NetworkManager served on a
// private bus (a dbus-daemon of the test's own) through libsystemd's own server calls.

#include "Platform/NetworkManager.hpp"

#include "Platform/Clock.hpp"
#include "Platform/SdBus.hpp"
#include "PrivateBus.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>

namespace networkManagerTest {
namespace {

using SdBus::sd_bus;
using SdBus::sd_bus_message;

// The stand-in: devices wg7 (index 7, connection "Office VPN"), wg8 (it says index 99)
// and wg9 (no active connection); every other name is unknown. With `slow` it answers
// after a second.
class StandIn {
public:
    StandIn(const std::string& address, bool slow) : slow_(slow) {
        connection_ = std::make_unique<SdBus::Connection>(address);
        // Started in the body, when all members are set. In the initialiser list the thread would
        // start before stop_, ready_ and slow_, which are declared after it.
        thread_ = std::thread([this] { serve(); });
    }
    // The join comes before the members are destroyed, because serve() uses connection_ until its
    // loop ends. A slow answer already begun is waited for.
    ~StandIn() {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }

private:
    std::unique_ptr<SdBus::Connection> connection_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    bool slow_;

    sd_bus* bus() { return connection_->handle(); }

    // The C callback gets back the pointer given to addFallback. A negative errno returned from it
    // reaches the caller as a D-Bus error.
    static int handle(sd_bus_message* m, void* self, void*) { return static_cast<StandIn*>(self)->answer(m); }

    int answer(sd_bus_message* m) {
        const BusServerApi& api = *busServerApi();
        const SdBus::Api& client = connection_->functions();
        // The sleep blocks the one serving thread, so further calls queue behind it.
        if (slow_) std::this_thread::sleep_for(std::chrono::seconds(1));
        std::string member = api.member(m);
        std::string path = api.path(m);
        if (member == "GetDeviceByIpIface") {
            const char* name = nullptr;
            client.messageRead(m, "s", &name);
            std::string device = name ? name : "";
            if (device != "wg7" && device != "wg8" && device != "wg9") return -ENODEV;
            // The path ends in the link's name, which is how the later "Get" calls tell the
            // devices apart.
            return api.reply(m, "o", ("/org/freedesktop/NetworkManager/Devices/" + device).c_str());
        }
        if (member == "Get") {
            const char* interface = nullptr;
            const char* property = nullptr;
            client.messageRead(m, "ss", &interface, &property);
            std::string p = property ? property : "";
            // A variant is given as its inner type and then the value. wg8 answers 99 while the
            // test asks with index 8, so its connection must not be reported.
            if (p == "Ifindex") return api.reply(m, "v", "u", path.ends_with("wg8") ? 99u : path.ends_with("wg7") ? 7u : 9u);
            if (p == "ActiveConnection") {
                // An object path cannot be empty; "/" says that there is no active connection.
                return api.reply(m, "v", "o", path.ends_with("wg9") ? "/" : "/org/freedesktop/NetworkManager/ActiveConnection/1");
            }
            if (p == "Id") return api.reply(m, "v", "s", "Office VPN");
        }
        return -EINVAL;
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(bus(), "org.freedesktop.NetworkManager", 0) < 0) return;
        if (api.addFallback(bus(), nullptr, "/", &StandIn::handle, this) < 0) return;
        // Set only once the name is owned and the handler is in place, so a test that waits for it
        // cannot call too early. After a failure above it stays false.
        ready_ = true;
        while (!stop_) {
            int r = api.process(bus(), nullptr);
            // 0 means nothing was left to process. The wait is in microseconds, so stop_ is looked
            // at again after 50 ms at the latest.
            if (r == 0) api.wait(bus(), 50'000);
        }
    }
};

TEST(NetworkManagerTest, ActiveConnectionIdsOfMatchingLinks) {
    if (!SdBus::api()) GTEST_SKIP() << "no libsystemd";
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    StandIn standIn(bus.address, false);
    // Waits up to 6000 times 10 ms, one minute, before the assertion fails.
    for (int i = 0; i < 6000 && !standIn.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(standIn.ready());

    std::vector<NetworkManager::LinkRef> links = {{"wg7", 7}, {"wg8", 8}, {"wg9", 9}, {"tun0", 3}};
    EXPECT_EQ(NetworkManager::activeConnectionIds(bus.address, links, 2.0),
              (std::map<std::string, std::string>{{"wg7", "Office VPN"}}));
    EXPECT_TRUE(NetworkManager::activeConnectionIds("unix:path=/nonexistent/bus", links, 0.5).empty());
}

TEST(NetworkManagerTest, ASlowServiceIsGivenUpOnWithinTheBudget) {
    if (!SdBus::api()) GTEST_SKIP() << "no libsystemd";
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    StandIn standIn(bus.address, true);
    for (int i = 0; i < 6000 && !standIn.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(standIn.ready());
    double start = Clock::monotonicSeconds();
    // The first answer alone takes a second, twice the budget. Half a second for each of the two
    // links would reach the 1.0 checked below, so the budget has to cover the whole call.
    EXPECT_TRUE(NetworkManager::activeConnectionIds(bus.address, {{"wg7", 7}, {"wg8", 8}}, 0.5).empty());
    EXPECT_LT(Clock::monotonicSeconds() - start, 1.0);
}

}  // namespace
}  // namespace networkManagerTest
