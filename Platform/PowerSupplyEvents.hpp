#pragma once
// The kernel's reports of power supplies changing (mains plugged or pulled, a battery or
// UPS level moving): uevents of the "power_supply" subsystem, read from the kernel's
// uevent netlink group on a thread of its own. Where no such socket can be had (some
// containers) there is no watcher and the owner keeps to its own timer.

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

class PowerSupplyEvents {
public:
    // A watcher that calls `changed` on its thread for each power-supply uevent; nothing
    // when the socket cannot be opened.
    static std::unique_ptr<PowerSupplyEvents> open(std::function<void()> changed);
    ~PowerSupplyEvents();  // stops the thread and closes the socket
    PowerSupplyEvents(const PowerSupplyEvents&) = delete;
    PowerSupplyEvents& operator=(const PowerSupplyEvents&) = delete;

    // True for a uevent message (NUL-separated "KEY=value" lines after its header) whose
    // SUBSYSTEM is power_supply.
    static bool isPowerSupply(std::string_view message);

private:
    PowerSupplyEvents(int socket, int stop, std::function<void()> changed);
    void run();

    int socket_;
    int stop_;
    std::function<void()> changed_;
    std::thread thread_;
};
