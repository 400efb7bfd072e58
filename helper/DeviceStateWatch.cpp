#include "helper/DeviceStateWatch.hpp"

#include "Platform/NetworkManagerDevice.hpp"

#include <cstdint>

DeviceStateWatch::DeviceStateWatch(std::string address) : address_(std::move(address)) { connect(); }

DeviceStateWatch::~DeviceStateWatch() = default;

void DeviceStateWatch::connect() {
    if (address_.empty() || !SdBus::api()) return;
    try {
        auto bus = std::make_unique<SdBus::Connection>(address_);
        // Any sender: a signal only has the links looked at again, through NetworkManager's
        // own answers, and NetworkManager's name may move to another connection. Not waited
        // for: a bus that does not answer must not hold up the helper's loop.
        SdBus::check(bus->functions().matchSignalAsync(bus->handle(), nullptr, nullptr, nullptr,
                                                       "org.freedesktop.NetworkManager.Device", "StateChanged",
                                                       &DeviceStateWatch::onStateChanged, nullptr, this),
                     "watching device states");
        bus_ = std::move(bus);
    } catch (const SdBus::SdBusError&) {
        // No bus here: the ranking says so once, in its own log line.
    }
}

void DeviceStateWatch::retry() {
    if (!bus_) connect();
}

pollfd DeviceStateWatch::pollEntry() const {
    if (!bus_) return {-1, 0, 0};
    const int events = bus_->functions().getEvents(bus_->handle());
    return {bus_->functions().getFd(bus_->handle()), static_cast<short>(events > 0 ? events : POLLIN), 0};
}

bool DeviceStateWatch::serve() {
    if (!bus_) return false;
    for (;;) {
        const int r = bus_->functions().process(bus_->handle(), nullptr);
        if (r < 0) {
            bus_.reset();
            break;
        }
        if (r == 0) break;
    }
    const bool seen = activated_;
    activated_ = false;
    return seen;
}

int DeviceStateWatch::onStateChanged(SdBus::sd_bus_message* message, void* self, SdBus::sd_bus_error*) {
    auto* watch = static_cast<DeviceStateWatch*>(self);
    std::uint32_t now = 0, before = 0, reason = 0;
    if (watch->bus_->functions().messageRead(message, "uuu", &now, &before, &reason) >= 0 &&
        now == NetworkManagerDevice::activated)
        watch->activated_ = true;
    return 0;
}
