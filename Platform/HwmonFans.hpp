#pragma once
// The fans of the hardware-monitoring chips as something to drive: each fan's speed
// files and its PWM channel (pwmN, pwmN_enable), numbered over all chips in the order the
// readings number them, at most 10.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace HwmonFans {

namespace fs = std::filesystem;

// The most fans numbered (the readings' fan keys hold one digit).
inline constexpr int mostFans = 10;

struct Fan {
    int id = 0;                     // the fan's number over all chips, from 0
    fs::path folder;                // the chip's folder
    std::string chip;               // the chip's folder with every link resolved: the chip
                                    // itself for as long as the machine runs (read with
                                    // `identify` only)
    int channel = 0;                // N of fanN_* and pwmN*
    std::optional<double> rpm;      // fanN_input
    std::optional<double> minRPM;   // fanN_min
    std::optional<double> maxRPM;   // fanN_max
    std::optional<double> target;   // fanN_target
    bool hasTarget = false;         // fanN_target exists
    std::optional<long long> enable;  // pwmN_enable: 0 full speed, 1 manual, 2 and up automatic
    bool hasEnable = false;         // pwmN_enable exists
    std::optional<long long> duty;  // pwmN, 0 to 255

    // The chip's file `name` for this fan: file("fan", "_max") is fanN_max.
    fs::path file(const std::string& prefix, const std::string& suffix = "") const;
};

// Every fan under sysRoot's class/hwmon; empty when there is none or it cannot be read.
std::vector<Fan> read(const fs::path& sysRoot, bool identify = true);

// Writes the whole number to an existing file, as the kernel's attributes take it;
// false when it cannot be opened or the write is refused.
bool writeNumber(const fs::path& file, long long value);

// The file's whole number; nothing when it cannot be read or holds no number.
std::optional<long long> readNumber(const fs::path& file);
// The same for the file `name` in the open folder `folder`, in one read.
std::optional<long long> readNumberAt(int folder, const std::string& name);
// The whole number in the `n` bytes an attribute read into a buffer of `size` gave;
// nothing for a failed or empty read, or one that filled the buffer (no attribute is
// that long).
std::optional<long long> numberIn(const char* buffer, long n, std::size_t size);

}  // namespace HwmonFans
