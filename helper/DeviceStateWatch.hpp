#pragma once
// The helper's ear on NetworkManager: one connection to the system bus that hears every
// device's state change, for the poll loop to serve. A device that becomes activated has
// had its own settings applied anew, so the links ranked through NetworkManager are
// looked at again.

#include "Platform/SdBus.hpp"

#include <memory>
#include <poll.h>
#include <string>

class DeviceStateWatch {
public:
    // Connects to the bus at `address`; without a bus there, it stays quiet and tries
    // again on `retry()`.
    explicit DeviceStateWatch(std::string address);
    ~DeviceStateWatch();
    DeviceStateWatch(const DeviceStateWatch&) = delete;
    DeviceStateWatch& operator=(const DeviceStateWatch&) = delete;

    // What the poll loop waits for: the descriptor (-1 when not connected) and its events.
    pollfd pollEntry() const;
    // Handles whatever the bus sent; true when some device became activated meanwhile.
    // A connection that failed is dropped (and tried again by `retry()`).
    bool serve();
    // Connects again when not connected.
    void retry();

private:
    static int onStateChanged(SdBus::sd_bus_message* message, void* self, SdBus::sd_bus_error*);
    void connect();

    std::string address_;
    std::unique_ptr<SdBus::Connection> bus_;
    bool activated_ = false;
};
