#pragma once
// The health figures of one NVMe drive, decoded from its SMART / health information
// log page (512 bytes, little-endian).

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct DriveHealth {
    std::string name;                        // product name; "SSD" when the drive gives none
    std::optional<std::string> serial;
    std::optional<int> celsius;              // composite temperature; absent when the page gives 0 K
    int percentUsed = 0;                     // of the rated endurance, 0-255
    int availableSpare = 0;                  // percent
    int spareThreshold = 0;                  // percent
    std::uint64_t powerCycles = 0;
    std::uint64_t powerOnHours = 0;
    std::uint64_t unsafeShutdowns = 0;
    std::uint64_t mediaErrors = 0;
    double bytesRead = 0;
    double bytesWritten = 0;
    int criticalWarning = 0;                 // bit field; 0 when no warning is set
    std::optional<bool> isInternal;

    // Reads the page of one controller device; nothing when it cannot be read.
    using PageReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::filesystem::path&)>;

    // Every NVMe controller under `sysRoot`/class/nvme whose health page can be read from
    // `devRoot`/<controller>, in controller order. A controller that cannot be read is
    // left out; never throws. Needs privilege to read real devices.
    static std::vector<DriveHealth> read(const std::filesystem::path& sysRoot = "/sys",
                                         const std::filesystem::path& devRoot = "/dev",
                                         const PageReader& readPage = {});

    // A record from a drive name and the raw bytes of its health page; nothing when the
    // page holds fewer than 192 bytes. `serial` and `isInternal` start absent.
    static std::optional<DriveHealth> fromLog(std::string name, const std::vector<std::uint8_t>& log);

    // The drive's own warning: a critical warning bit set, spare below its threshold,
    // or any media error.
    bool failing() const;

    friend bool operator==(const DriveHealth&, const DriveHealth&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("serial", self.serial)("celsius", self.celsius)("percentUsed", self.percentUsed)(
            "availableSpare", self.availableSpare)("spareThreshold", self.spareThreshold)(
            "powerCycles", self.powerCycles)("powerOnHours", self.powerOnHours)(
            "unsafeShutdowns", self.unsafeShutdowns)("mediaErrors", self.mediaErrors)("bytesRead", self.bytesRead)(
            "bytesWritten", self.bytesWritten)("criticalWarning", self.criticalWarning)("isInternal", self.isInternal);
    }
};
