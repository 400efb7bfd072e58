/*
 * Turns the sound server's sinks and sources into AudioDevice values, and turns device ids back
 * into server nodes for the calls that switch or mute. Listing passes each node through deviceOf,
 * which drops monitors and nodes without a name or channel, and transportOf, whose code later
 * decides what counts as virtual. Calls that take an id look its node up again with nodeWithId,
 * and those that change something address the server by node name. No state is kept between calls,
 * so an id from an earlier listing may match nothing by the time it is used.
 */
#include "VantorCore/Readings/AudioDevices.hpp"

#include "Platform/ProgramPath.hpp"

#include <algorithm>

namespace {

using AudioDevices::Direction;
using AudioDevices::fourCharCode;

constexpr std::uint32_t bluetooth = fourCharCode("blue");
constexpr std::uint32_t bluetoothLE = fourCharCode("blea");
constexpr std::uint32_t aggregate = fourCharCode("grup");
constexpr std::uint32_t virtualDevice = fourCharCode("virt");

// Sink 3 keeps id 3 while source 3 becomes 0x80000003. This relies on server indexes leaving the
// top bit free, since directionOf and nodeWithId read the direction from that bit alone.
std::uint32_t idOf(const Pactl::Node& node, Direction direction) {
    return direction == Direction::input ? (node.index | AudioDevices::inputBit) : node.index;
}

std::optional<std::vector<Pactl::Node>> nodes(Direction direction, const Pactl::Client& client) {
    return direction == Direction::output ? client.sinks() : client.sources();
}

// The sink or source that `id` names; none when the id belongs to the other direction,
// the list cannot be read or no device has that id.
std::optional<Pactl::Node> nodeWithId(std::uint32_t id, Direction direction, const Pactl::Client& client) {
    bool input = (id & AudioDevices::inputBit) != 0;
    // The id alone settles a wrong direction, so the server is not asked in that case.
    if (input != (direction == Direction::input)) return std::nullopt;
    auto list = nodes(direction, client);
    if (!list) return std::nullopt;
    for (const Pactl::Node& n : *list) {
        if (idOf(n, direction) == id) return n;
    }
    return std::nullopt;
}

Direction directionOf(std::uint32_t id) {
    return (id & AudioDevices::inputBit) != 0 ? Direction::input : Direction::output;
}

}  // namespace

bool AudioDevice::isBluetooth() const { return transport == bluetooth || transport == bluetoothLE; }

bool AudioDevice::isVirtual() const { return transport == aggregate || transport == virtualDevice; }

namespace AudioDevices {

Pactl::Client systemClient() { return Pactl::Client(ProgramPath::find("pactl")); }

// The bus is tested first, so a node on one of the buses named here never counts as virtual,
// whatever its class says. A result of 0 means that nothing matched; isVirtual() is false for it,
// so such a device still appears in choices().
std::uint32_t transportOf(const Pactl::Node& node) {
    const std::string bus = node.property("device.bus");
    if (bus == "bluetooth") {
        // LE Audio streams over the BAP profiles.
        return node.property("api.bluez5.profile").rfind("bap", 0) == 0 ? bluetoothLE : bluetooth;
    }
    if (bus == "usb") return fourCharCode("usb ");
    if (bus == "pci") return fourCharCode("pci ");
    if (bus == "firewire") return fourCharCode("1394");
    if (bus == "thunderbolt") return fourCharCode("thun");
    // Devices that combine others, and devices with no hardware behind them.
    if (node.driver.find("combine") != std::string::npos || node.property("node.name").rfind("combine", 0) == 0)
        return aggregate;
    const std::string cls = node.property("device.class");
    if (cls == "abstract" || cls == "filter" || node.property("node.virtual") == "true") return virtualDevice;
    return 0;
}

std::optional<AudioDevice> deviceOf(const Pactl::Node& node, Direction direction) {
    // Sources that mirror an output are dropped here, which keeps them out of all() and of
    // everything built on its list.
    if (node.monitor || node.channels <= 0 || node.description.empty()) return std::nullopt;
    AudioDevice d;
    d.id = idOf(node, direction);
    d.name = node.description;
    d.hasOutput = direction == Direction::output;
    d.hasInput = direction == Direction::input;
    d.transport = transportOf(node);
    return d;
}

std::vector<AudioDevice> all(const Pactl::Client& client) {
    std::vector<AudioDevice> devices;
    for (Direction direction : {Direction::output, Direction::input}) {
        auto list = nodes(direction, client);
        // A failed query for one direction still leaves the devices of the other in the result.
        if (!list) continue;
        for (const Pactl::Node& n : *list) {
            if (auto d = deviceOf(n, direction)) devices.push_back(std::move(*d));
        }
    }
    return devices;
}

std::vector<AudioDevice> choices(Direction direction, const std::vector<AudioDevice>& from) {
    std::vector<AudioDevice> chosen;
    for (const AudioDevice& d : from) {
        bool fits = direction == Direction::output ? d.hasOutput : d.hasInput;
        if (fits && !d.isVirtual()) chosen.push_back(d);
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const AudioDevice& a, const AudioDevice& b) { return nameBefore(a.name, b.name); });
    return chosen;
}

std::optional<std::uint32_t> current(Direction direction, const Pactl::Client& client) {
    auto defaults = client.defaults();
    if (!defaults) return std::nullopt;
    // The server gives its defaults by node name, so the name has to be matched against the node
    // list to obtain an id. Monitors are not filtered out here, so the id can belong to a source
    // that all() does not list.
    const std::string& name = direction == Direction::output ? defaults->sink : defaults->source;
    if (name.empty()) return std::nullopt;
    auto list = nodes(direction, client);
    if (!list) return std::nullopt;
    for (const Pactl::Node& n : *list) {
        if (n.name == name) return idOf(n, direction);
    }
    return std::nullopt;
}

bool choose(Direction direction, std::uint32_t id, const Pactl::Client& client) {
    auto node = nodeWithId(id, direction, client);
    if (!node) return false;
    return direction == Direction::output ? client.setDefaultSink(node->name) : client.setDefaultSource(node->name);
}

// The running state comes from a fresh query and not from the devices passed in. A device that has
// gone since `from` was built matches no source and is left out.
std::vector<AudioDevice> inputsInUse(const std::vector<AudioDevice>& from, const Pactl::Client& client) {
    std::vector<AudioDevice> inUse;
    auto sources = client.sources();
    if (!sources) return inUse;
    for (const AudioDevice& d : from) {
        if (!d.hasInput || d.isVirtual()) continue;
        bool running = std::any_of(sources->begin(), sources->end(), [&](const Pactl::Node& n) {
            return idOf(n, Direction::input) == d.id && n.state == "RUNNING";
        });
        if (running) inUse.push_back(d);
    }
    return inUse;
}

// Two rounds of queries are made, one to list the devices and one for their states.
bool microphoneInUse(const Pactl::Client& client) { return !inputsInUse(all(client), client).empty(); }

std::vector<std::string> microphoneUsers(const Pactl::Client& client) {
    std::vector<std::string> users;
    auto streams = client.sourceOutputs();
    if (!streams) return users;
    auto sources = client.sources();
    // Answers false when the stream names no source or the sources could not be read, so in doubt
    // the stream still counts as a user.
    auto mirrorsOutput = [&](std::optional<std::uint32_t> source) {
        if (!source || !sources) return false;
        return std::any_of(sources->begin(), sources->end(),
                           [&](const Pactl::Node& n) { return n.index == *source && n.monitor; });
    };
    for (const Pactl::Stream& s : *streams) {
        // Recording what the machine plays is not taking audio input.
        if (mirrorsOutput(s.source)) continue;
        if (auto capture = s.properties.find("stream.capture.sink");
            capture != s.properties.end() && capture->second == "true")
            continue;
        auto id = s.properties.find("application.id");
        // An empty application id is treated like a missing one. A stream with neither value is
        // left out, so this list can be empty while microphoneInUse() is true.
        if (id == s.properties.end() || id->second.empty()) id = s.properties.find("application.process.binary");
        if (id == s.properties.end() || id->second.empty()) continue;
        // The search keeps the users unique and in the order the server first lists them.
        if (std::find(users.begin(), users.end(), id->second) == users.end()) users.push_back(id->second);
    }
    return users;
}

bool canMute(std::uint32_t id, const Pactl::Client& client) {
    auto node = nodeWithId(id, Direction::input, client);
    return node && !node->monitor && node->mute.has_value();
}

std::optional<bool> muted(std::uint32_t id, const Pactl::Client& client) {
    auto node = nodeWithId(id, Direction::input, client);
    if (!node || node->monitor) return std::nullopt;
    return node->mute;
}

bool mute(std::uint32_t id, bool on, const Pactl::Client& client) {
    if (directionOf(id) != Direction::input) return false;
    auto node = nodeWithId(id, Direction::input, client);
    // An input without a reported mute is refused before any command is sent, because the result
    // could not be confirmed afterwards.
    if (!node || node->monitor || !node->mute) return false;
    if (!client.setSourceMute(node->name, on)) return false;
    // The state is asked for again instead of relying on the command's success. An empty optional
    // equals neither true nor false, so a failed reading also gives false.
    return muted(id, client) == on;
}

}  // namespace AudioDevices
