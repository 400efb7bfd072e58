#pragma once
// Services announced on the local network and found there (DNS-SD): a name, a type such as
// "_lintra._tcp", a port and a TXT record of key=value entries. Three registries share one
// interface:
// - Avahi's D-Bus API on the system bus (an entry group per publication, a service browser
//   with each service resolved for its address and TXT record). Without a bus or an Avahi
//   daemon, a publication does nothing and a browse finds nothing.
// - one kept in memory, shared by whoever holds it (tests in one process);
// - a folder of entries, one small JSON file per publication, shared by the processes given
//   the same folder (tests across processes; no multicast). An entry of a process that has
//   ended is not found.
// A publication or a browse lasts as long as its handle.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Discovery {

struct Service {
    std::string name;
    std::string type;
    std::string host;  // an address to connect to
    std::uint16_t port = 0;
    std::map<std::string, std::string> txt;

    bool operator==(const Service&) const = default;
    bool operator<(const Service& other) const {
        return std::tie(name, type, host, port, txt) < std::tie(other.name, other.type, other.host, other.port, other.txt);
    }
};

// Every service of the browsed type found now, sorted; called on a thread of the registry
// whenever that set changes (the first time once the first look is done), never after the
// browse's handle is gone.
using Results = std::function<void(std::vector<Service>)>;

// Dropping it ends the publication or the browse; for a browse it waits for a call of the
// results in progress.
class Handle {
public:
    virtual ~Handle() = default;
};

class Registry {
public:
    virtual ~Registry() = default;
    virtual std::unique_ptr<Handle> publish(const std::string& name, const std::string& type, std::uint16_t port,
                                            const std::map<std::string, std::string>& txt) = 0;
    virtual std::unique_ptr<Handle> browse(const std::string& type, Results onResults) = 0;
};

// Avahi at the D-Bus address given (the system bus's, SystemSleep::systemBusAddress()).
std::shared_ptr<Registry> avahi(std::string busAddress);
std::shared_ptr<Registry> inMemory();
// Entries in `folder` (created 0700 when missing).
std::shared_ptr<Registry> folder(std::filesystem::path folder);

}  // namespace Discovery
