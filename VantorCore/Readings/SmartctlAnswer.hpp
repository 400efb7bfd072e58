#pragma once
// smartctl's answer for one external disk, and what it says: a reading, nothing this time,
// or a disk whose bridge passes no SMART at all. The answer comes from smartctl run here
// (as root) or from the privileged helper, which runs it for us.

#include "VantorCore/Readings/HDDHealth.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SmartctlAnswer {
    std::string json;               // smartctl's standard output
    std::optional<int> exitStatus;  // its exit status when known; else the JSON's own
};

namespace SmartctlAnswers {

enum class Verdict {
    reading,   // `passed` and/or `table` make a reading
    none,      // no reading this time (asleep, not opened, a command failed, not JSON)
    noSMART,   // smartctl ran cleanly or could not tell the device type: the bridge passes no SMART
};

struct Meaning {
    Verdict verdict = Verdict::none;
    std::optional<bool> passed;                                  // smart_status.passed
    std::optional<std::vector<HDDHealth::ATAAttribute>> table;   // ata_smart_attributes.table
};

// Exit bit 0 (the device type could not be told, how smartctl answers a bridge it cannot
// talk through): noSMART. Bits 1 or 2 (open failed, asleep, a command failed): none. A
// clean run with an attribute table, or with `passed` false, is a reading; any other
// clean run gives nothing to read: noSMART. Bits 3 and up (the disk's own complaints)
// count as clean. Output that is not a JSON object: none.
Meaning meaning(const SmartctlAnswer& answer);

// Where the answers come from: one call per disk ("sdb"); nothing when there is no answer.
using Source = std::function<std::optional<SmartctlAnswer>(const std::string& disk)>;

// Runs `program` on the disk with smartctl's deadline; nothing when it could not start
// or was killed.
std::optional<SmartctlAnswer> run(const std::string& program, const std::string& disk, double deadline);

// Asks the privileged helper at `socket` and waits up to `wait` seconds; nothing without
// a helper that answers in time, and for a refusal ("unknown request" from an older one).
std::optional<SmartctlAnswer> askHelper(const std::filesystem::path& socket, const std::string& disk, double wait = 25);

// As root, smartctl run here (PATH, then /usr/sbin); otherwise the helper at its socket.
Source system();

}  // namespace SmartctlAnswers
