#pragma once
// Temperature, fan and power sensors of the kernel's hardware-monitoring chips
// (/sys/class/hwmon) and thermal zones (/sys/class/thermal), and the key store that
// presents them the way a system-management controller does: four-character keys with
// four-character data types, answered one 80-byte request at a time. Linux has no such
// controller; the store is filled from hwmon so that the readings above it find the CPU
// and GPU temperatures, the fans and the system power under the keys they expect.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Hwmon {

namespace fs = std::filesystem;

struct Temperature {
    int index = 0;            // N of tempN_input
    std::string label;        // tempN_label, empty when the chip gives none
    fs::path input;           // the tempN_input file
    std::optional<double> celsius;  // the value when it was read (millidegrees / 1000)
};

struct Fan {
    int index = 0;            // N of fanN_input
    fs::path folder;          // the chip's folder
};

struct Chip {
    std::string name;         // the chip's "name" file ("coretemp", "k10temp", "amdgpu", ...)
    fs::path folder;
    std::vector<Temperature> temperatures;  // by index
    std::vector<Fan> fans;                  // fans that have a fanN_input, by index
    std::vector<int> powers;                // N of every powerN_input, ascending
};

// Every chip under /sys/class/hwmon in the order of their hwmonN numbers, with the
// temperatures read now (without `withTemperatures`, only the fans and powers are
// listed and nothing is read). Empty when the folder cannot be read.
std::vector<Chip> chips(const fs::path& sysRoot = "/sys", bool withTemperatures = true);

struct Zone {
    std::string type;         // the zone's "type" ("x86_pkg_temp", "acpitz", ...)
    double celsius = 0;
};

// Every thermal zone whose temperature can be read, in the order of their numbers.
std::vector<Zone> thermalZones(const fs::path& sysRoot = "/sys");

// A CPU package or die sensor: coretemp "Package id N"; k10temp or zenpower "Tctl",
// "Tdie" and "Tccd…"; the single sensor of an ARM "cpu_thermal" chip.
bool isCpuSensor(const std::string& chip, const std::string& label);
// A GPU's main sensor: the "edge" sensor of amdgpu, radeon, nouveau, i915 or xe, or the
// unlabelled sensor of such a chip.
bool isGpuSensor(const std::string& chip, const std::string& label);
// Chips that belong to a graphics card (their power is not the system's).
bool isGpuChip(const std::string& chip);

}  // namespace Hwmon

// The controller's request record, the same in the request and in the answer; integers in
// the machine's byte order. Every request starts all zero.
struct SMCRequest {
    std::uint32_t key = 0;             // the key code; in the answer to keyAtIndex, the key found
    std::uint8_t reserved[24] = {};    // version and limit data; zero, never read
    std::uint32_t dataSize = 0;        // answer to keyInformation; request of readKey, writeKey
    std::uint32_t dataType = 0;        // answer to keyInformation: the four-character type code
    std::uint8_t dataAttributes = 0;   // answer to keyInformation; not used
    std::uint8_t padding1[3] = {};
    std::uint8_t result = 0;           // answer: 0 means success
    std::uint8_t status = 0;
    std::uint8_t command = 0;          // one of SMCCommand
    std::uint8_t padding2 = 0;
    std::uint32_t index = 0;           // request of keyAtIndex
    std::uint8_t bytes[32] = {};       // answer to readKey; request of writeKey
};
static_assert(sizeof(SMCRequest) == 80);
static_assert(offsetof(SMCRequest, dataSize) == 28 && offsetof(SMCRequest, dataType) == 32);
static_assert(offsetof(SMCRequest, result) == 40 && offsetof(SMCRequest, command) == 42);
static_assert(offsetof(SMCRequest, index) == 44 && offsetof(SMCRequest, bytes) == 48);

namespace SMCCommand {
inline constexpr std::uint8_t readKey = 5;
inline constexpr std::uint8_t writeKey = 6;
inline constexpr std::uint8_t keyAtIndex = 8;
inline constexpr std::uint8_t keyInformation = 9;
}  // namespace SMCCommand

// The one method of the controller's user client that carries requests.
inline constexpr std::uint32_t smcStructureSelector = 2;

// The controller's key store, filled from hwmon when it is opened. The set of keys is
// fixed at that moment; every read takes the sensor's value afresh from its file.
//
// Keys (all sorted by their code, which is the order of their text):
//   "#KEY" ui32  the number of keys
//   "FNum" ui8   the number of fans (fanN_input files over all chips, at most 10, since
//                the fan keys have room for one digit)
//   "F<i>Ac" flt  fanN_input (rpm); "F<i>Mn", "F<i>Mx", "F<i>Tg" from fanN_min, fanN_max,
//                fanN_target when the chip has them
//   "F<i>Md" ui8  1 when pwmN_enable is 1 (manual control), else 0
//   "PSTR" flt   the first powerN_input (µW → W) of a chip that is not a graphics card
//   "Tp<xx>" flt CPU package or die sensors (isCpuSensor), "Tg<xx>" flt GPU sensors
//                (isGpuSensor); <xx> counts in base 36 from "00"
// Writes are refused: this machine offers no way to set fans through the store.
class SMCKeyStore {
public:
    // Builds the store from the chips under sysRoot; nothing when /sys/class/hwmon cannot
    // be read.
    static std::optional<SMCKeyStore> open(const std::filesystem::path& sysRoot = "/sys");
    // Builds the store from chips already read.
    static SMCKeyStore fromChips(const std::vector<Hwmon::Chip>& chips);

    // One structure call: 0 when the call was carried out (the answer's result byte then
    // says whether the command succeeded); non-zero when it was refused outright.
    int call(std::uint32_t selector, const SMCRequest& request, SMCRequest& answer) const;

    // The key texts, in order (for tests and diagnostics).
    std::vector<std::string> keys() const;

private:
    struct Entry {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        std::function<std::optional<double>()> value;
    };
    void add(const std::string& key, const char* type, std::function<std::optional<double>()> value);
    std::map<std::uint32_t, Entry> entries_;
};
