#include "Platform/NetworkManager.hpp"

#include "Platform/Clock.hpp"
#include "Platform/SdBus.hpp"

#include <cstring>

namespace NetworkManager {

std::uint64_t Budget::left() const {
    double rest = deadline - Clock::monotonicSeconds();
    if (rest <= 0) throw SdBus::SdBusError("no time left");
    return static_cast<std::uint64_t>(rest * 1e6) + 1;
}

std::string deviceOf(SdBus::Connection& bus, const std::string& name, const Budget& budget) {
    SdBus::Message request = bus.methodCall(service, rootPath, service, "GetDeviceByIpIface");
    SdBus::check(bus.functions().messageAppend(request.get(), "s", name.c_str()), "device request");
    SdBus::Message reply = bus.call(request, budget.left());
    const char* path = nullptr;
    SdBus::check(bus.functions().messageRead(reply.get(), "o", &path), "device path");
    return path ? path : "";
}

namespace {

// The Id of the link's active connection; empty when it has none.
std::string idOf(SdBus::Connection& bus, const LinkRef& link, const Budget& budget) {
    std::string device = deviceOf(bus, link.name, budget);
    std::uint32_t index =
        bus.unsignedProperty(service, device.c_str(), "org.freedesktop.NetworkManager.Device", "Ifindex", budget.left());
    // A link of the same name in another network namespace is not this one.
    if (index != link.index) return {};
    std::string active = bus.stringProperty(service, device.c_str(), "org.freedesktop.NetworkManager.Device",
                                            "ActiveConnection", 'o', budget.left());
    if (active.empty() || active == "/") return {};
    return bus.stringProperty(service, active.c_str(), "org.freedesktop.NetworkManager.Connection.Active", "Id", 's',
                              budget.left());
}

}  // namespace

std::map<std::string, std::string> activeConnectionIds(const std::string& busAddress, const std::vector<LinkRef>& links,
                                                       double budgetSeconds) {
    std::map<std::string, std::string> ids;
    if (links.empty() || SdBus::api() == nullptr) return ids;
    Budget budget{Clock::monotonicSeconds() + budgetSeconds};
    try {
        SdBus::Connection bus(busAddress);
        for (const LinkRef& link : links) {
            try {
                std::string id = idOf(bus, link, budget);
                if (!id.empty()) ids[link.name] = id;
            } catch (const SdBus::SdBusError&) {
                // This link is not NetworkManager's, or has no connection: the caller
                // names it otherwise. Time running out ends the whole look-up below.
                if (Clock::monotonicSeconds() >= budget.deadline) break;
            }
        }
    } catch (const SdBus::SdBusError&) {
        // No bus at that address: no names from it.
    }
    return ids;
}

}  // namespace NetworkManager
