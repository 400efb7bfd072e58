/*
 * Asks NetworkManager over one bus connection about a link's device, reads the settings applied to
 * it and sends them back with other route metrics. The session fixes one deadline when it is
 * built, and each call that waits for an answer gets only the time left. device() yields the
 * object path the other steps take; applied() keeps the whole reply, and reapply() copies that
 * message entry by entry into a new request, so settings unknown to this code survive. Bus errors
 * become DeviceError, unless the error name opening their text marks an ordinary answer.
 */
#include "Platform/NetworkManagerDevice.hpp"

#include "Platform/Clock.hpp"

#include <cstring>
#include <sys/stat.h>

namespace NetworkManagerDevice {

namespace networkManagerDeviceImpl {
namespace {

constexpr const char* deviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* activeInterface = "org.freedesktop.NetworkManager.Connection.Active";
// NM_ACTIVATION_STATE_FLAG_EXTERNAL: the connection reflects a setup NetworkManager did not make.
constexpr std::uint32_t externalFlag = 0x80;
constexpr const char* metricKey = "route-metric";

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// An error reply that only says the object, interface or property asked is not there.
bool withoutSuchThing(const std::string& error) {
    // Compared as prefixes, since more text may follow the error name. GLib-based services answer
    // a Get for a property they lack with InvalidArgs.
    for (const char* name : {"org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
                             "org.freedesktop.DBus.Error.UnknownProperty", "org.freedesktop.DBus.Error.UnknownMethod",
                             "org.freedesktop.DBus.Error.InvalidArgs"})
        if (startsWith(error, name)) return true;
    return false;
}

bool sameNamespace(const std::filesystem::path& a, const std::filesystem::path& b) {
    // stat follows the ns/net links to the namespace itself, which device and inode number
    // together identify. A path that cannot be read, such as that of a process that has ended,
    // counts as a different namespace.
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// sd-bus reports failure as a negative errno: -22 becomes the text for EINVAL after `what`. Zero
// and positive results pass.
void check(int result, const char* what) {
    if (result < 0) throw DeviceError(std::string(what) + ": " + std::strerror(-result));
}

// Enters a container of the reply; false at the end of the enclosing one.
bool enter(const SdBus::Api& api, SdBus::sd_bus_message* m, char type, const char* contents) {
    // sd-bus gives 0 when an array has no further entry, which ends the while loops over sections
    // and settings; a wrong type is negative and throws.
    int r = api.messageEnterContainer(m, type, contents);
    check(r, "applied settings");
    return r > 0;
}

}  // namespace
}  // namespace networkManagerDeviceImpl

using namespace networkManagerDeviceImpl;
using NetworkManager::service;

// The deadline is set before the connection is made, so connecting uses up budget too: of 2
// seconds, 0.5 spent connecting leave 1.5 for the calls.
Session::Session(const std::string& busAddress, double budgetSeconds)
    : budget_{Clock::monotonicSeconds() + budgetSeconds} {
    try {
        bus_ = std::make_unique<SdBus::Connection>(busAddress);
    } catch (const SdBus::SdBusError& e) {
        throw DeviceError(e.what());
    }
}

Session::~Session() = default;

bool Session::serviceHere(const std::filesystem::path& procRoot) {
    std::uint32_t pid = 0;
    try {
        SdBus::Message request =
            bus_->methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        SdBus::check(bus_->functions().messageAppend(request.get(), "s", service), "process request");
        SdBus::Message reply = bus_->call(request, budget_.left());
        SdBus::check(bus_->functions().messageRead(reply.get(), "u", &pid), "process id");
    } catch (const SdBus::SdBusError& e) {
        // Nobody owning the name means NetworkManager is not running, which is an answer; other
        // errors leave the question open and throw.
        if (startsWith(e.what(), "org.freedesktop.DBus.Error.NameHasNoOwner")) return false;
        throw DeviceError(e.what());
    }
    // With pid 812 and /proc as root, /proc/812/ns/net is compared with /proc/self/ns/net.
    return pid != 0 && sameNamespace(procRoot / std::to_string(pid) / "ns/net", procRoot / "self/ns/net");
}

std::optional<Device> Session::device(const std::string& name) {
    try {
        Device device;
        try {
            device.path = NetworkManager::deviceOf(*bus_, name, budget_);
        } catch (const SdBus::SdBusError& e) {
            if (startsWith(e.what(), "org.freedesktop.NetworkManager.UnknownDevice")) return std::nullopt;
            // Goes to the outer catch, which turns it into DeviceError; only an unknown device
            // yields an empty result.
            throw;
        }
        const char* path = device.path.c_str();
        device.managed = bus_->boolProperty(service, path, deviceInterface, "Managed", budget_.left());
        device.ifindex = bus_->unsignedProperty(service, path, deviceInterface, "Ifindex", budget_.left());
        device.state = bus_->unsignedProperty(service, path, deviceInterface, "State", budget_.left());
        try {
            const std::string active =
                bus_->stringProperty(service, path, deviceInterface, "ActiveConnection", 'o', budget_.left());
            // D-Bus has no null object path, so "/" stands for no active connection; `external`
            // then stays false.
            if (!active.empty() && active != "/") {
                const std::uint32_t flags =
                    bus_->unsignedProperty(service, active.c_str(), activeInterface, "StateFlags", budget_.left());
                device.external = (flags & externalFlag) != 0;
            }
        } catch (const SdBus::SdBusError& e) {
            // A NetworkManager older than its activation flags (or an active connection that
            // went away meanwhile) says nothing of an outside set-up.
            if (!withoutSuchThing(e.what())) throw;
        }
        return device;
    } catch (const SdBus::SdBusError& e) {
        throw DeviceError(e.what());
    }
}

std::uint32_t Session::state(const std::string& devicePath) {
    try {
        return bus_->unsignedProperty(service, devicePath.c_str(), deviceInterface, "State", budget_.left());
    } catch (const SdBus::SdBusError& e) {
        throw DeviceError(e.what());
    }
}

Applied Session::applied(const std::string& devicePath) {
    const SdBus::Api& api = bus_->functions();
    Applied applied;
    try {
        SdBus::Message request = bus_->methodCall(service, devicePath.c_str(), deviceInterface, "GetAppliedConnection");
        SdBus::check(api.messageAppend(request.get(), "u", 0u), "applied request");
        applied.reply = bus_->call(request, budget_.left());
    } catch (const SdBus::SdBusError& e) {
        throw DeviceError(e.what());
    }
    // Borrowed from applied.reply, which the returned value keeps alive.
    SdBus::sd_bus_message* m = applied.reply.get();
    enter(api, m, 'a', "{sa{sv}}");
    while (enter(api, m, 'e', "sa{sv}")) {
        const char* section = nullptr;
        check(api.messageRead(m, "s", &section), "applied section");
        const std::string name = section ? section : "";
        std::optional<std::int64_t>* slot =
            name == "ipv4" ? &applied.ipv4Metric : name == "ipv6" ? &applied.ipv6Metric : nullptr;
        // Three cases come out: no section leaves the metric empty, a section without the key
        // gives -1, and one with route-metric 100 gives 100.
        if (slot) *slot = unsetMetric;
        enter(api, m, 'a', "{sv}");
        while (enter(api, m, 'e', "sv")) {
            const char* key = nullptr;
            check(api.messageRead(m, "s", &key), "applied setting");
            if (slot && key && std::strcmp(key, metricKey) == 0) {
                if (!enter(api, m, 'v', "x")) throw DeviceError("route-metric is not a 64-bit number");
                std::int64_t value = 0;
                check(api.messageRead(m, "x", &value), "route-metric");
                check(api.messageExitContainer(m), "applied settings");
                *slot = value;
            } else {
                // Values not needed must still be stepped over: sd-bus refuses to leave a
                // container that has unread items.
                check(api.messageSkip(m, "v"), "applied settings");
            }
            check(api.messageExitContainer(m), "applied settings");
        }
        check(api.messageExitContainer(m), "applied settings");
        check(api.messageExitContainer(m), "applied settings");
    }
    check(api.messageExitContainer(m), "applied settings");
    // The version follows the settings array in the reply, so it can be read only once that array
    // has been left.
    check(api.messageRead(m, "t", &applied.version), "applied version");
    return applied;
}

void Session::reapply(const std::string& devicePath, const Applied& applied, std::optional<std::int64_t> ipv4Metric,
                      std::optional<std::int64_t> ipv6Metric) {
    const SdBus::Api& api = bus_->functions();
    SdBus::Message request;
    try {
        request = bus_->methodCall(service, devicePath.c_str(), deviceInterface, "Reapply");
    } catch (const SdBus::SdBusError& e) {
        throw DeviceError(e.what());
    }
    SdBus::sd_bus_message* out = request.get();
    SdBus::sd_bus_message* in = applied.reply.get();
    // Back to the start, because applied() or an earlier reapply() left the read position further
    // on. Though `applied` is const, its message's position moves here, so one value must not
    // serve two threads at once.
    check(api.messageRewind(in, 1), "applied settings");
    check(api.messageOpenContainer(out, 'a', "{sa{sv}}"), "settings");
    enter(api, in, 'a', "{sa{sv}}");
    while (enter(api, in, 'e', "sa{sv}")) {
        const char* section = nullptr;
        check(api.messageRead(in, "s", &section), "applied section");
        const std::string name = section ? section : "";
        const std::optional<std::int64_t>& wanted = name == "ipv4" ? ipv4Metric : ipv6Metric;
        const bool replaced = (name == "ipv4" || name == "ipv6") && wanted.has_value();
        const std::int64_t metric = wanted.value_or(unsetMetric);
        check(api.messageOpenContainer(out, 'e', "sa{sv}"), "settings");
        check(api.messageAppend(out, "s", name.c_str()), "settings");
        check(api.messageOpenContainer(out, 'a', "{sv}"), "settings");
        enter(api, in, 'a', "{sv}");
        while (enter(api, in, 'e', "sv")) {
            const char* key = nullptr;
            check(api.messageRead(in, "s", &key), "applied setting");
            // The old metric is dropped here and the new one added after the loop, so the section
            // ends with exactly one whether or not it had the key: 100 read and 50 wanted sends
            // only 50.
            if (replaced && key && std::strcmp(key, metricKey) == 0) {
                check(api.messageSkip(in, "v"), "applied settings");
            } else {
                check(api.messageOpenContainer(out, 'e', "sv"), "settings");
                check(api.messageAppend(out, "s", key ? key : ""), "settings");
                // Copies one complete value, the variant with its type, so this code need not know
                // what it holds.
                check(api.messageCopy(out, in, 0), "settings");
                check(api.messageCloseContainer(out), "settings");
            }
            check(api.messageExitContainer(in), "applied settings");
        }
        if (replaced) check(api.messageAppend(out, "{sv}", metricKey, "x", metric), "settings");
        // Leaves the settings array and then the section's entry, in both messages alike, so that
        // reading and writing stay at the same depth.
        check(api.messageExitContainer(in), "applied settings");
        check(api.messageCloseContainer(out), "settings");
        check(api.messageExitContainer(in), "applied settings");
        check(api.messageCloseContainer(out), "settings");
    }
    check(api.messageExitContainer(in), "applied settings");
    check(api.messageCloseContainer(out), "settings");
    // Sending the version that was read lets NetworkManager refuse when the applied connection has
    // changed since applied() was called.
    check(api.messageAppend(out, "tu", applied.version, 0u), "settings");
    try {
        bus_->call(request, budget_.left());
    } catch (const SdBus::SdBusError& e) {
        throw DeviceError(e.what());
    }
}

}  // namespace NetworkManagerDevice
