#pragma once
// NetworkManager over the system bus: the name of the connection active on a link, as the
// owner named it (a VPN profile's "Id"). Only reads; nothing is changed.

#include <map>
#include <string>
#include <vector>

namespace NetworkManager {

// Where the system bus is when nothing else is said.
inline constexpr const char* systemBus = "unix:path=/run/dbus/system_bus_socket";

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
