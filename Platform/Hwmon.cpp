/*
 * Reads hwmon and thermal zone folders into plain records, then builds a key store from the chips.
 * Listing a chip finds its sensors and their files; the store keeps a function for each key that
 * reads the file again when asked. Requests then go through SMCKeyStore::call, which finds the
 * entry by its packed key and encodes the value by its type. The key set stays fixed after
 * fromChips, so indexes and the key count remain valid.
 */
#include "Platform/Hwmon.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Hwmon {

namespace {

// "temp12_input" with prefix "temp" and suffix "_input" gives 12.
std::optional<int> indexOf(const std::string& name, std::string_view prefix, std::string_view suffix) {
    // At least one character must remain for the number, so "temp_input" is refused. The test also
    // keeps the length subtractions below from wrapping.
    if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
    std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    auto v = TextFile::wholeNumber<int>(digits);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

// Folders named <prefix><N> under `folder`, ordered by N.
std::vector<fs::path> numbered(const fs::path& folder, std::string_view prefix) {
    // Directory order is unspecified, and sorting by name would put hwmon10 before hwmon2; sorting
    // on the number puts 2 first.
    std::vector<std::pair<int, fs::path>> found;
    std::error_code ec;
    // Errors go to `ec` and end the walk instead of throwing, so a folder that cannot be opened
    // gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto n = indexOf(it->path().filename().string(), prefix, "")) found.emplace_back(*n, it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& [n, p] : found) out.push_back(std::move(p));
    return out;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<Chip> chips(const fs::path& sysRoot, bool withTemperatures) {
    std::vector<Chip> out;
    for (const fs::path& folder : numbered(sysRoot / "class/hwmon", "hwmon")) {
        Chip chip;
        chip.folder = folder;
        // Without temperatures the name stays empty, so the chip tests that go by name do not
        // match such a chip.
        if (withTemperatures) chip.name = TextFile::readTrimmed(folder / "name").value_or("");
        std::vector<int> temps, fans;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (auto n = indexOf(file, "temp", "_input")) {
                if (withTemperatures) temps.push_back(*n);
            } else if (auto f = indexOf(file, "fan", "_input")) fans.push_back(*f);
            else if (auto w = indexOf(file, "power", "_input")) chip.powers.push_back(*w);
        }
        std::sort(temps.begin(), temps.end());
        std::sort(fans.begin(), fans.end());
        std::sort(chip.powers.begin(), chip.powers.end());
        for (int n : temps) {
            Temperature t;
            t.index = n;
            t.input = folder / ("temp" + std::to_string(n) + "_input");
            if (auto label = TextFile::readTrimmed(folder / ("temp" + std::to_string(n) + "_label"))) t.label = *label;
            // The file holds thousandths of a degree: 45500 becomes 45.5. When the read fails the
            // sensor stays listed with no value.
            if (auto milli = TextFile::readWholeNumber(t.input)) t.celsius = static_cast<double>(*milli) / 1000.0;
            chip.temperatures.push_back(std::move(t));
        }
        for (int n : fans) chip.fans.push_back(Fan{n, folder});
        out.push_back(std::move(chip));
    }
    return out;
}

std::vector<Zone> thermalZones(const fs::path& sysRoot) {
    std::vector<Zone> out;
    for (const fs::path& folder : numbered(sysRoot / "class/thermal", "thermal_zone")) {
        auto type = TextFile::readTrimmed(folder / "type");
        auto milli = TextFile::readWholeNumber(folder / "temp");
        // Unlike a chip's temperature, a zone lacking either its type or its value is dropped.
        if (!type || !milli) continue;
        out.push_back(Zone{*type, static_cast<double>(*milli) / 1000.0});
    }
    return out;
}

// The chip name decides which labels count. For coretemp "Package id 0" passes and "Core 0" does
// not, so single cores are left out; for cpu_thermal the label is ignored.
bool isCpuSensor(const std::string& chip, const std::string& label) {
    if (chip == "coretemp") return startsWith(label, "Package id");
    if (chip == "k10temp" || chip == "zenpower") return label == "Tctl" || label == "Tdie" || startsWith(label, "Tccd");
    if (chip == "cpu_thermal") return true;
    return false;
}

bool isGpuChip(const std::string& chip) {
    return chip == "amdgpu" || chip == "radeon" || chip == "nouveau" || chip == "i915" || chip == "xe";
}

bool isGpuSensor(const std::string& chip, const std::string& label) {
    return isGpuChip(chip) && (label.empty() || label == "edge");
}

}  // namespace Hwmon

namespace {

// Packs up to four characters, the first in the highest byte, so numeric order equals text order:
// "FNum" becomes 0x464E756D. Type names need their trailing space, since "flt" without it gives
// another code.
constexpr std::uint32_t code(const char* text) {
    std::uint32_t c = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; ++i) c = (c << 8) | static_cast<std::uint8_t>(text[i]);
    return c;
}

// These go into the answer's result byte while the call itself returns 0; `refused` is the return
// value of a call that is turned down as a whole.
constexpr std::uint8_t resultKeyNotFound = 0x84;
constexpr std::uint8_t resultUnreadable = 0x85;
constexpr std::uint8_t resultBadCommand = 0x82;
constexpr int refused = -1;

std::optional<long long> readWhole(const std::filesystem::path& file) {
    auto text = Files::read(file);
    if (!text) return std::nullopt;
    std::string_view t = *text;
    // Blanks and line ends may follow the number; nothing may stand before it.
    t = t.substr(0, t.find_last_not_of("\n ") + 1);
    return TextFile::wholeNumber<long long>(t);
}

// Nothing is read here. The returned function owns its path and opens the file on each call, so a
// sensor that fails once can answer again later. With scale 0.001, 45000 reads as 45.
std::function<std::optional<double>()> scaled(std::filesystem::path file, double scale) {
    return [file = std::move(file), scale]() -> std::optional<double> {
        auto v = readWhole(file);
        if (!v) return std::nullopt;
        return static_cast<double>(*v) * scale;
    };
}

std::function<std::optional<double>()> constant(double value) {
    return [value]() -> std::optional<double> { return value; };
}

// Two digits count from "00" to "zz": 35 gives "0z" and 37 gives "11". From 1296 on the result
// would repeat, so callers must stay below 36 * 36.
std::string base36(std::size_t n) {
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out(2, '0');
    out[0] = digits[(n / 36) % 36];
    out[1] = digits[n % 36];
    return out;
}

}  // namespace

// The size follows from the type: 1 byte for "ui8 ", otherwise 4. Adding a key that exists
// replaces its entry.
void SMCKeyStore::add(const std::string& key, const char* type, std::function<std::optional<double>()> value) {
    std::uint32_t t = code(type);
    std::uint32_t size = (t == code("ui8 ")) ? 1 : 4;
    entries_[code(key.c_str())] = Entry{t, size, std::move(value)};
}

std::optional<SMCKeyStore> SMCKeyStore::open(const std::filesystem::path& sysRoot) {
    std::error_code ec;
    if (!std::filesystem::is_directory(sysRoot / "class/hwmon", ec)) return std::nullopt;
    return fromChips(Hwmon::chips(sysRoot));
}

// The counters run over all chips, so the order of `chips` and of their sensors decides which key
// a sensor gets. Two fans on the first chip and one on the second become F0, F1 and F2, whatever
// their kernel numbers are.
SMCKeyStore SMCKeyStore::fromChips(const std::vector<Hwmon::Chip>& chips) {
    SMCKeyStore store;
    std::size_t cpu = 0, gpu = 0, fans = 0;
    constexpr std::size_t maxFans = 10;
    constexpr std::size_t maxSensors = 36 * 36;
    bool havePower = false;
    for (const Hwmon::Chip& chip : chips) {
        for (const Hwmon::Temperature& t : chip.temperatures) {
            if (Hwmon::isCpuSensor(chip.name, t.label) && cpu < maxSensors) {
                store.add("Tp" + base36(cpu++), "flt ", scaled(t.input, 0.001));
            } else if (Hwmon::isGpuSensor(chip.name, t.label) && gpu < maxSensors) {
                store.add("Tg" + base36(gpu++), "flt ", scaled(t.input, 0.001));
            }
        }
        for (const Hwmon::Fan& fan : chip.fans) {
            // The key has one digit for the fan, so F9 is the last; an eleventh fan would make the
            // prefix too long.
            if (fans >= maxFans) break;
            std::string prefix = "F" + std::to_string(fans++);
            std::string n = std::to_string(fan.index);
            auto file = [&](const std::string& suffix) { return fan.folder / ("fan" + n + suffix); };
            std::error_code ec;
            store.add(prefix + "Ac", "flt ", scaled(file("_input"), 1));
            // Optional files are looked for only now; a limit that appears later gets no key.
            if (std::filesystem::exists(file("_min"), ec)) store.add(prefix + "Mn", "flt ", scaled(file("_min"), 1));
            if (std::filesystem::exists(file("_max"), ec)) store.add(prefix + "Mx", "flt ", scaled(file("_max"), 1));
            if (std::filesystem::exists(file("_target"), ec)) store.add(prefix + "Tg", "flt ", scaled(file("_target"), 1));
            // pwmN_enable: 0 full speed without control, 1 manual, 2 and above automatic.
            auto enable = fan.folder / ("pwm" + n + "_enable");
            if (std::filesystem::exists(enable, ec)) {
                // `enable` is captured by value because the function outlives this loop. Modes 0
                // and 2 both read as 0, and only 1 reads as 1.
                store.add(prefix + "Md", "ui8 ", [enable]() -> std::optional<double> {
                    auto v = readWhole(enable);
                    if (!v) return std::nullopt;
                    return *v == 1 ? 1.0 : 0.0;
                });
            }
        }
        // Only the first suitable chip supplies PSTR, through the first entry of its list, which
        // Hwmon::chips sorts ascending. Graphics cards are passed over even when they come first.
        if (!havePower && !chip.powers.empty() && !Hwmon::isGpuChip(chip.name)) {
            havePower = true;
            auto file = chip.folder / ("power" + std::to_string(chip.powers.front()) + "_input");
            store.add("PSTR", "flt ", scaled(file, 1e-6));  // µW → W
        }
    }
    store.add("FNum", "ui8 ", constant(static_cast<double>(fans)));
    // #KEY goes in with a placeholder so that the size taken next includes it: a store without
    // sensors holds FNum and #KEY and reports 2. Keys added after this point would not be counted.
    store.add("#KEY", "ui32", constant(0));
    store.entries_[code("#KEY")].value = constant(static_cast<double>(store.entries_.size()));
    return store;
}

std::vector<std::string> SMCKeyStore::keys() const {
    std::vector<std::string> out;
    for (const auto& [c, e] : entries_) {
        std::string text(4, ' ');
        // Undoes code(): the highest byte becomes the first character.
        for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((c >> (24 - 8 * i)) & 0xFF);
        out.push_back(text);
    }
    return out;
}

int SMCKeyStore::call(std::uint32_t selector, const SMCRequest& request, SMCRequest& answer) const {
    if (selector != smcStructureSelector) return refused;
    // The answer is cleared before the request is read, so the two must be different objects.
    answer = SMCRequest{};
    answer.key = request.key;
    answer.command = request.command;
    switch (request.command) {
    case SMCCommand::keyInformation: {
        auto it = entries_.find(request.key);
        if (it == entries_.end()) {
            answer.result = resultKeyNotFound;
            return 0;
        }
        // A reader needs this size first, because readKey accepts only a request that carries the
        // same dataSize.
        answer.dataSize = it->second.size;
        answer.dataType = it->second.type;
        return 0;
    }
    case SMCCommand::readKey: {
        auto it = entries_.find(request.key);
        if (it == entries_.end()) {
            answer.result = resultKeyNotFound;
            return 0;
        }
        const Entry& e = it->second;
        std::optional<double> v = e.value();
        // A sensor that gives no value, a value that is not finite and a wrong size all end in the
        // same result, with no bytes filled in.
        if (!v || !std::isfinite(*v) || request.dataSize != e.size) {
            answer.result = resultUnreadable;
            return 0;
        }
        answer.dataSize = e.size;
        answer.dataType = e.type;
        if (e.type == code("flt ")) {
            // Floats go out lowest byte first, unlike the integers below: 1.0 is 0x3F800000 and is
            // sent as 00 00 80 3F.
            auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(*v));
            for (int i = 0; i < 4; ++i) answer.bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        } else if (e.type == code("ui8 ")) {
            answer.bytes[0] = static_cast<std::uint8_t>(std::clamp(*v, 0.0, 255.0));
        } else {
            // Clamping comes before the cast because converting an out-of-range double to an
            // integer is undefined. The highest byte goes first: 300 is sent as 00 00 01 2C.
            auto n = static_cast<std::uint32_t>(std::clamp(*v, 0.0, 4294967295.0));
            for (int i = 0; i < 4; ++i) answer.bytes[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
        }
        return 0;
    }
    case SMCCommand::keyAtIndex: {
        if (request.index >= entries_.size()) {
            answer.result = resultKeyNotFound;
            return 0;
        }
        // Indexes follow the map's key order, so counting from 0 up to the #KEY value visits each
        // key once. The map has no random access, so each lookup walks from the start.
        answer.key = std::next(entries_.begin(), request.index)->first;
        return 0;
    }
    case SMCCommand::writeKey:
        // Nothing here can be written: the call is refused, as the controller refuses a
        // write it does not allow.
        return refused;
    default:
        // An unknown command still counts as a call carried out; only the result byte reports it.
        answer.result = resultBadCommand;
        return 0;
    }
}
