#pragma once
// Ranks links last for the internet guard: each IPv4 and IPv6 default route of the main
// table through a ranked link is put at its own metric plus a band, so that every other
// link's default wins; releasing puts the recorded metric back. What is held is written
// (and synced) to a state file before any route changes, so that a crash or a kill leaves
// nothing a later start cannot give back. Only the privileged helper holds one, for its
// whole life, and calls it from one thread.
//
// A link that NetworkManager runs (managed by it, set up by it, in this network namespace)
// is ranked through NetworkManager instead, never through its routes: the connection
// applied to it is applied again with the same metrics as route metrics, and released by
// applying the values it had.

#include "Platform/RtNetlink.hpp"

namespace NetworkManagerDevice {
class Session;
struct Device;
}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class NetGuardRank {
public:
    // A default route's metric before ranking: the family (AF_INET, AF_INET6) and the metric.
    struct Original {
        int family = 0;
        std::uint32_t metric = 0;
        friend bool operator==(const Original&, const Original&) = default;
    };
    // How a link was ranked.
    enum class Backend { routes, networkManager };
    // A route metric of the settings NetworkManager had applied (-1: its own choice).
    struct Setting {
        int family = 0;
        std::int64_t metric = -1;
        friend bool operator==(const Setting&, const Setting&) = default;
    };
    // A link this instance ranked and has not yet released.
    struct Entry {
        std::string link;
        int ifindex = 0;
        std::vector<Original> originals;
        Backend backend = Backend::routes;
        std::vector<Setting> settings;  // networkManager only: what release applies again
    };

    // `stateFile` keeps the entries; `procRoot` gives this boot's id. Entries of this boot
    // are taken over (to be released: nothing is wanted yet), another boot's are dropped.
    // `systemBus` is where NetworkManager is asked; empty: never.
    explicit NetGuardRank(std::filesystem::path stateFile, std::filesystem::path procRoot = "/proc",
                          std::string systemBus = {});
    ~NetGuardRank();

    // The held links' names, sorted.
    std::vector<std::string> interfaces() const;
    // Ranks exactly `names` last: held links not named are released (one whose release
    // fails stays held and is tried again), each named one is ranked (again). Gives the
    // last failure's text, or nothing when every name was ranked.
    std::optional<std::string> set(const std::vector<std::string>& names);
    // Releases everything; what fails to be released stays held, to be tried again.
    void clear();
    // After a route change, a device's activation, or now and then: a default route put
    // back by someone else under a ranked link is ranked again, settings applied anew to a
    // link ranked through NetworkManager are ranked again, and failed releases are tried again.
    void recheck();

    // The kernel's refusals, for the owner's log.
    std::function<void(const std::string&)> log;

private:
    struct Tables;
    class Manager;
    // Ranks one link through NetworkManager's `device`; the failure's text, if any.
    std::optional<std::string> rankManaged(const std::string& name, const RtNetlink::Link& link, const Tables& tables,
                                           NetworkManagerDevice::Session& session, const std::string& devicePath);
    bool releaseManaged(const Entry& entry, const Tables& tables, Manager& manager);
    // Whether `name` is to be ranked through NetworkManager: its device's path when so;
    // throws NetworkManagerDevice::DeviceError when that cannot be told.
    std::optional<std::string> managedDevice(const std::string& name, const RtNetlink::Link& link, Manager& manager);
    // Ranks one link from `tables`; the failure's text, if any.
    std::optional<std::string> rankLink(const std::string& name, const RtNetlink::Link& link, const Tables& tables);
    // False when a route could not be put back; the entry then stays.
    bool release(const Entry& entry, const Tables& tables);
    void releaseUnwanted(const Tables& tables, Manager& manager);
    bool save();
    void note(const std::string& text) const;
    // Why NetworkManager is not asked, told once while it stays the same.
    void noteManager(const std::string& why);

    std::filesystem::path stateFile_;
    std::string systemBus_;
    std::string managerNoted_;  // the last word about NetworkManager in the log
    std::string bootId_;
    std::vector<Entry> held_;
    std::set<std::string> wanted_;
};
