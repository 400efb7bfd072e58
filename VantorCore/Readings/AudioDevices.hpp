#pragma once
// The machine's audio devices: listing them, reading and switching the default output
// and input, muting an input, and whether the microphone or the camera is in use.
//
// The devices are those of the sound server as `pactl` reports them: each output device
// (sink) and each input device (source) is one device; sources that only mirror an
// output are not devices. A source's id is its server index with the top bit set, so an
// output and an input never share an id. Without the client, or when it fails, every
// operation answers as a failed query does: no devices, none, false or an empty list.
// Nothing here throws; every call asks the server anew.

#include "Platform/Pactl.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AudioDevice {
    std::uint32_t id = 0;
    std::string name;          // never empty
    bool hasOutput = false;
    bool hasInput = false;
    std::uint32_t transport = 0;   // four-character code, 0 when the device does not tell

    // Bluetooth ('blue') or Bluetooth LE ('blea').
    bool isBluetooth() const;
    // Aggregate ('grup') or virtual ('virt').
    bool isVirtual() const;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

namespace AudioDevices {

enum class Direction { output, input };

// The four characters of a transport code, most significant first.
constexpr std::uint32_t fourCharCode(std::string_view code) {
    std::uint32_t v = 0;
    for (char c : code.substr(0, 4)) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

// Set in the id of every input device.
inline constexpr std::uint32_t inputBit = 0x80000000u;

// The client on PATH.
Pactl::Client systemClient();

// Every device with a name and at least one channel: outputs, then inputs, each in the
// server's order.
std::vector<AudioDevice> all(const Pactl::Client& client = systemClient());
// Of `from`, the devices with the direction that are not aggregate or virtual, in name
// order (numbers compared by value, "Mic 2" before "Mic 10"); equal names keep their order.
std::vector<AudioDevice> choices(Direction direction, const std::vector<AudioDevice>& from);
// The id of the default output or input device; none when it cannot be read.
std::optional<std::uint32_t> current(Direction direction, const Pactl::Client& client = systemClient());
// Makes the device with `id` the default of its direction; true when the server accepts it.
bool choose(Direction direction, std::uint32_t id, const Pactl::Client& client = systemClient());
// Of `from`, the inputs that are not aggregate or virtual and are recording right now.
std::vector<AudioDevice> inputsInUse(const std::vector<AudioDevice>& from, const Pactl::Client& client = systemClient());
bool microphoneInUse(const Pactl::Client& client = systemClient());
// The programs that record from an input device, each once: the application id they give
// the server, else their program name.
std::vector<std::string> microphoneUsers(const Pactl::Client& client = systemClient());
// The device is an input whose mute the server reports (and so can set).
bool canMute(std::uint32_t id, const Pactl::Client& client = systemClient());
// The input's mute; none when the device has no input mute or it cannot be read.
std::optional<bool> muted(std::uint32_t id, const Pactl::Client& client = systemClient());
// Sets the input mute; true only when the state read back afterwards is the one asked for.
bool mute(std::uint32_t id, bool on, const Pactl::Client& client = systemClient());
// Some process has a video capture device (/dev/video*) open, as far as this user can see.
bool cameraInUse(const std::filesystem::path& procRoot = "/proc");

// The transport code of one sink or source from the properties the server gives it.
std::uint32_t transportOf(const Pactl::Node& node);
// The device a sink or source makes, or none when it has no name or no channel.
std::optional<AudioDevice> deviceOf(const Pactl::Node& node, Direction direction);
// Orders device names as people expect in a list: by the user's language, numbers by value.
bool nameBefore(const std::string& a, const std::string& b);

}  // namespace AudioDevices
