#pragma once
// The sound server (PulseAudio, or PipeWire through its PulseAudio service) as its
// command-line client `pactl` reports it in JSON: output devices (sinks), input devices
// (sources), recording streams (source outputs) and the default devices. The client is
// run with a deadline and its output is read as untrusted text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Pactl {

// One sink or source.
struct Node {
    std::uint32_t index = 0;
    std::string name;          // the server's name of the device, used to address it
    std::string description;   // the name people see
    std::string driver;
    std::string state;         // "RUNNING", "IDLE", "SUSPENDED", ...
    int channels = 0;          // entries of the channel map
    std::optional<bool> mute;
    bool monitor = false;      // a source that only mirrors a sink's output
    std::map<std::string, std::string> properties;

    std::string property(const std::string& key) const;
};

// One recording stream: the source it reads from and the properties of its program.
struct Stream {
    std::uint32_t index = 0;
    std::optional<std::uint32_t> source;
    std::map<std::string, std::string> properties;
};

struct Defaults {
    std::string sink;
    std::string source;
};

// A list of sinks or sources; absent when the text is not a JSON array. Entries without
// an index or a name are left out.
std::optional<std::vector<Node>> parseNodes(std::string_view json);
// A list of source outputs; absent when the text is not a JSON array. Entries without an
// index are left out.
std::optional<std::vector<Stream>> parseStreams(std::string_view json);
// The default sink and source of the server information; absent when it is not a JSON
// object. A default that is not named is empty.
std::optional<Defaults> parseDefaults(std::string_view json);

// The client at `pactl` (empty when not installed), each call one run with the deadline.
class Client {
public:
    explicit Client(std::string pactl, double timeoutSeconds = 3) : pactl_(std::move(pactl)), timeout_(timeoutSeconds) {}

    std::optional<std::vector<Node>> sinks() const;
    std::optional<std::vector<Node>> sources() const;
    std::optional<std::vector<Stream>> sourceOutputs() const;
    std::optional<Defaults> defaults() const;
    // True when the server accepted the change.
    bool setDefaultSink(const std::string& name) const;
    bool setDefaultSource(const std::string& name) const;
    bool setSourceMute(const std::string& name, bool on) const;

private:
    std::optional<std::string> answer(const std::vector<std::string>& arguments) const;
    bool accepted(const std::vector<std::string>& arguments) const;

    std::string pactl_;
    double timeout_;
};

}  // namespace Pactl
