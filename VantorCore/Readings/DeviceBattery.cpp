/*
 * Gathers the battery levels of attached devices from the kernel's device-scope power supplies and
 * from the JSON that a profiler program prints. read() takes the kernel list first and merged()
 * then adds only names it does not yet hold, so the kernel's entry wins when both know a device.
 * Each source fails on its own: a missing program, malformed JSON or a supply without a level or
 * name only shortens the list.
 */
#include "VantorCore/Readings/DeviceBattery.hpp"

#include "Platform/ProgramPath.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/PowerSupply.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace {

// Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact and the
// result does not depend on the locale.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool hasName(const std::vector<DeviceBattery>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const DeviceBattery& d) { return d.name == name; });
}

// Levels are expected as text such as "85%"; a JSON number counts as no level.
std::optional<int> levelMember(const nlohmann::ordered_json& device, const char* key) {
    auto it = device.find(key);
    if (it == device.end() || !it->is_string()) return std::nullopt;
    return DeviceBattery::level(it->get_ref<const std::string&>());
}

}  // namespace

// The case level takes no part: with left 80, right 60 and case 10 the result is 60. It is empty
// when only the case reports a level.
std::optional<int> DeviceBattery::lowest() const {
    std::optional<int> low;
    for (const auto& v : {percent, left, right}) {
        if (v && (!low || *v < *low)) low = v;
    }
    return low;
}

std::string DeviceBattery::kindOfProduct(std::string_view product) {
    std::string lower = lowerAscii(product);
    // The order decides when a name holds several of these words: one with both "keyboard" and
    // "trackpad" is a keyboard. The words match anywhere in the name, whereas kindOfMinorType()
    // compares the whole text.
    for (const char* kind : {"keyboard", "trackpad", "mouse"}) {
        if (lower.find(kind) != std::string::npos) return kind;
    }
    return "other";
}

std::string DeviceBattery::kindOfMinorType(std::string_view minorType) {
    std::string lower = lowerAscii(minorType);
    if (lower == "headphones" || lower == "headset" || lower == "speaker") return "headphones";
    if (lower == "keyboard" || lower == "mouse" || lower == "trackpad") return lower;
    return "other";
}

// Percent signs are removed wherever they stand, then outer blanks and one sign, and the rest must
// be digits only. So "85 %" gives 85 and "-5%" gives -5, while "8.5", "8 5" and "%" give nothing.
std::optional<int> DeviceBattery::level(std::string_view text) {
    std::string rest;
    for (char c : text) {
        if (c != '%') rest.push_back(c);
    }
    std::string_view t = TextFile::trimmed(rest, " \t");
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    long long value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        // The limit is tested after every digit, so the value never exceeds ten times the int
        // maximum plus nine, and a long run of digits cannot overflow the long long.
        value = value * 10 + (c - '0');
        // A level that does not fit an int is no level.
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

// In place of the input devices' own battery services, the kernel's power supplies
// with scope "Device": the batteries of wireless mice, keyboards, pads and headsets.
std::vector<DeviceBattery> DeviceBattery::deviceList(const std::filesystem::path& sysRoot) {
    std::vector<DeviceBattery> list;
    for (const PowerSupply::Supply& supply : PowerSupply::all(sysRoot)) {
        if (supply.text("scope") != "Device" || supply.text("type") != "Battery") continue;
        auto capacity = supply.integer("capacity");
        // The range check makes the later cast to int lossless. It does not hold the level to 0 to
        // 100.
        if (!capacity || *capacity < std::numeric_limits<int>::min() || *capacity > std::numeric_limits<int>::max())
            continue;
        auto product = supply.text("model_name");
        if (!product || product->empty()) product = supply.text("manufacturer");
        if (!product || product->empty()) continue;
        // The name is repaired before the duplicate check, so the comparison uses the same form
        // that is stored. Of two devices with the same model name, only the first is kept.
        std::string name = Utf8::repaired(*product);
        if (hasName(list, name)) continue;
        DeviceBattery d;
        // The kind has to be worked out before the name is moved away on the next line.
        d.kind = kindOfProduct(name);
        d.name = std::move(name);
        d.percent = static_cast<int>(*capacity);
        list.push_back(std::move(d));
    }
    return list;
}

std::optional<std::string> DeviceBattery::runProfiler(const std::string& profiler, double timeoutSeconds) {
    if (profiler.empty()) return std::nullopt;
    // A missing program fails to start (status -1); a killed one reports timedOut.
    Bounded::Result r = Bounded::run(profiler, {"SPBluetoothDataType", "-json"}, timeoutSeconds);
    // Output counts only after a normal exit with status 0, so text cut short by the timeout is
    // never parsed.
    if (r.status != 0 || r.timedOut) return std::nullopt;
    return std::move(r.output);
}

std::vector<DeviceBattery> DeviceBattery::profilerList(std::string_view json) {
    std::vector<DeviceBattery> list;
    // Members are kept in the order they are met.
    auto doc = nlohmann::ordered_json::parse(json.begin(), json.end(), nullptr, false);
    // The false passed to parse turns exceptions off, so malformed text arrives here as a
    // discarded value.
    if (doc.is_discarded() || !doc.is_object()) return list;
    auto top = doc.find("SPBluetoothDataType");
    if (top == doc.end() || !top->is_array()) return list;
    // A single entry that is not an object rejects the whole report. The same test on a connected
    // list further down skips only that element.
    if (!std::all_of(top->begin(), top->end(), [](const auto& e) { return e.is_object(); })) return list;

    for (const auto& element : *top) {
        auto connected = element.find("device_connected");
        if (connected == element.end() || !connected->is_array()) continue;
        if (!std::all_of(connected->begin(), connected->end(), [](const auto& e) { return e.is_object(); })) continue;
        for (const auto& group : *connected) {
            // The device name is the key and its properties are the value, as in {"Headset":
            // {"device_batteryLevelMain": "85%"}}, which yields one device named Headset at 85.
            for (const auto& [name, device] : group.items()) {
                if (!device.is_object()) continue;
                DeviceBattery d;
                d.name = name;
                auto minor = device.find("device_minorType");
                d.kind = (minor != device.end() && minor->is_string())
                             ? kindOfMinorType(minor->get_ref<const std::string&>())
                             : "other";
                d.percent = levelMember(device, "device_batteryLevelMain");
                d.left = levelMember(device, "device_batteryLevelLeft");
                d.right = levelMember(device, "device_batteryLevelRight");
                d.caseLevel = levelMember(device, "device_batteryLevelCase");
                // One level of any sort is enough, the case included; devices without a level are
                // dropped.
                if (d.percent || d.left || d.right || d.caseLevel) list.push_back(std::move(d));
            }
        }
    }
    return list;
}

std::vector<DeviceBattery> DeviceBattery::merged(std::vector<DeviceBattery> first, const std::vector<DeviceBattery>& more) {
    for (const DeviceBattery& d : more) {
        // The check runs against the growing list, so a name that occurs twice in `more` is also
        // added only once. Duplicates already in `first` stay.
        if (!hasName(first, d.name)) first.push_back(d);
    }
    return first;
}

std::vector<DeviceBattery> DeviceBattery::read(const std::filesystem::path& sysRoot, const std::string& profiler) {
    std::vector<DeviceBattery> devices = deviceList(sysRoot);
    std::vector<DeviceBattery> reported;
    // A failed run leaves `reported` empty, and merging then returns the kernel's list unchanged.
    if (auto output = runProfiler(profiler)) reported = profilerList(*output);
    return merged(std::move(devices), reported);
}

// The Bluetooth profiler is looked up on PATH: Linux has none of its own, so a missing
// program simply leaves the profiler's list empty.
std::vector<DeviceBattery> DeviceBattery::read() { return read("/sys", ProgramPath::find("system_profiler")); }
