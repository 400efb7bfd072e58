#pragma once
// NetworkManager's device for a link, over the system bus: whether NetworkManager runs the
// link (managed, not merely watching one set up by someone else, in our network namespace),
// the settings applied to it, and applying them again with other route metrics. Every call
// of a session is bounded by the session's time; every failure throws DeviceError.

#include "Platform/NetworkManager.hpp"
#include "Platform/SdBus.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace NetworkManagerDevice {

// The one error type of this layer: no bus, no answer in time, an error reply (a refusal
// among them), a reply of another form.
struct DeviceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The device state of a link that carries traffic.
inline constexpr std::uint32_t activated = 100;
// A route metric the settings leave to NetworkManager.
inline constexpr std::int64_t unsetMetric = -1;

struct Device {
    std::string path;  // its object path
    bool managed = false;
    std::uint32_t ifindex = 0;
    std::uint32_t state = 0;
    bool external = false;  // its active connection was set up by someone else
};

// The connection applied to a device, as read: applied again, it is copied from here.
struct Applied {
    SdBus::Message reply;
    std::uint64_t version = 0;
    // Each family's section ("ipv4", "ipv6") and its route metric (unsetMetric when absent).
    std::optional<std::int64_t> ipv4Metric;
    std::optional<std::int64_t> ipv6Metric;
};

class Session {
public:
    // Connects to the bus at `busAddress`; all calls of the session together take at most
    // `budgetSeconds`.
    Session(const std::string& busAddress, double budgetSeconds);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Whether NetworkManager holds its name on the bus and runs in this process's network
    // namespace (the namespace files under `procRoot` compared).
    bool serviceHere(const std::filesystem::path& procRoot);
    // The device NetworkManager has for the link `name`; none when it knows no such link.
    std::optional<Device> device(const std::string& name);
    std::uint32_t state(const std::string& devicePath);
    // Throws when the device has nothing applied (it is not activated).
    Applied applied(const std::string& devicePath);
    // Applies `applied` again with the given route metrics in place of its own (none: the
    // family's value kept; a family without a section is left so) and its version; every
    // other setting goes back as read. Throws when NetworkManager refuses.
    void reapply(const std::string& devicePath, const Applied& applied, std::optional<std::int64_t> ipv4Metric,
                 std::optional<std::int64_t> ipv6Metric);

private:
    std::unique_ptr<SdBus::Connection> bus_;
    NetworkManager::Budget budget_;
};

}  // namespace NetworkManagerDevice
