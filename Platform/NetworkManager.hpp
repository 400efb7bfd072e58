#pragma once
// NetworkManager over the system bus: the name of the connection active on a link, as the
// owner named it (a VPN profile's "Id"). Only reads; nothing is changed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SdBus {
class Connection;
}

namespace NetworkManager {

// Where the system bus is when nothing else is said.
inline constexpr const char* systemBus = "unix:path=/run/dbus/system_bus_socket";

// Its name on the bus, which is also its interface's and its root object's.
inline constexpr const char* service = "org.freedesktop.NetworkManager";
inline constexpr const char* rootPath = "/org/freedesktop/NetworkManager";

// A time limit shared by several calls.
struct Budget {
    double deadline;  // seconds of Clock::monotonicSeconds()
    // What is left in microseconds; throws SdBus::SdBusError once nothing is.
    std::uint64_t left() const;
};

// The object path of NetworkManager's device for the link `name`. Throws SdBus::SdBusError
// (an unknown device among them: its name starts with "org.freedesktop.NetworkManager.UnknownDevice").
std::string deviceOf(SdBus::Connection& bus, const std::string& name, const Budget& budget);

struct LinkRef {
    std::string name;     // the link's name, such as wg0
    unsigned index = 0;   // its interface index
};

// For each link that NetworkManager knows under the same name and interface index and
// that has an active connection: that connection's Id, by link name. Everything is asked
// within `budgetSeconds` in all; links not answered in time, a bus or service that is not
// there, or any error leave the link out (an empty map at worst). Never throws.
std::map<std::string, std::string> activeConnectionIds(const std::string& busAddress, const std::vector<LinkRef>& links,
                                                       double budgetSeconds);

}  // namespace NetworkManager
