#include "VantorCore/Readings/DriveHealth.hpp"

#include "Platform/NvmeSmart.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::uint64_t little64(const std::vector<std::uint8_t>& log, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(log[at + i]) << (8 * i);
    return v;
}

std::string trimmedText(const std::string& raw) {
    return std::string(TextFile::trimmed(Utf8::repaired(raw), " \t"));
}

// The attribute's text as the kernel gives it, without the closing newline; nothing
// when it cannot be read.
std::optional<std::string> attribute(const fs::path& file) {
    auto text = TextFile::readTrimmed(file, "\n");
    if (!text) return std::nullopt;
    return Utf8::repaired(*text);
}

// Controller number of "nvme12"; nothing for other names (nvme-subsystem, nvme-fabrics).
std::optional<unsigned> controllerNumber(const std::string& name) {
    if (name.rfind("nvme", 0) != 0 || name.size() == 4) return std::nullopt;
    return TextFile::wholeNumber<unsigned>(std::string_view(name).substr(4));
}

// Where the controller sits: a PCIe controller is internal unless its slot reports the
// device as removable (a Thunderbolt enclosure); a fabrics transport (tcp, rdma, fc,
// loop) is not internal; a controller that names no transport leaves it unknown.
std::optional<bool> internalFrom(const fs::path& controller) {
    auto transport = attribute(controller / "transport");
    if (!transport) return std::nullopt;
    if (*transport != "pcie") return false;
    auto removable = attribute(controller / "device" / "removable");
    return !(removable && *removable == "removable");
}

}  // namespace

std::optional<DriveHealth> DriveHealth::fromLog(std::string name, const std::vector<std::uint8_t>& log) {
    if (log.size() < 192) return std::nullopt;
    DriveHealth d;
    d.name = std::move(name);
    unsigned kelvin = static_cast<unsigned>(log[1]) | (static_cast<unsigned>(log[2]) << 8);
    if (kelvin != 0) d.celsius = static_cast<int>(kelvin) - 273;
    d.criticalWarning = log[0];
    d.availableSpare = log[3];
    d.spareThreshold = log[4];
    d.percentUsed = log[5];
    // 128-bit counters: only their low 64 bits are kept.
    d.bytesRead = static_cast<double>(little64(log, 32)) * 512000.0;
    d.bytesWritten = static_cast<double>(little64(log, 48)) * 512000.0;
    d.powerCycles = little64(log, 112);
    d.powerOnHours = little64(log, 128);
    d.unsafeShutdowns = little64(log, 144);
    d.mediaErrors = little64(log, 160);
    return d;
}

bool DriveHealth::failing() const {
    return criticalWarning != 0 || availableSpare < spareThreshold || mediaErrors != 0;
}

// The drives are the controllers of /sys/class/nvme: every NVMe controller answers the
// health log page, so all of them are asked. The product name is the controller's
// "model", the serial its "serial"; the page comes from the controller's device.
std::vector<DriveHealth> DriveHealth::read(const fs::path& sysRoot, const fs::path& devRoot,
                                           const PageReader& readPage) {
    std::vector<std::pair<unsigned, fs::path>> controllers;
    std::error_code ec;
    for (fs::directory_iterator it(sysRoot / "class/nvme", ec), end; !ec && it != end; it.increment(ec)) {
        if (auto n = controllerNumber(it->path().filename().string())) controllers.emplace_back(*n, it->path());
    }
    std::sort(controllers.begin(), controllers.end());

    std::vector<DriveHealth> drives;
    for (const auto& [number, controller] : controllers) {
        fs::path device = devRoot / controller.filename();
        auto page = readPage ? readPage(device) : NvmeSmart::readHealthLog(device);
        if (!page) continue;
        auto model = attribute(controller / "model");
        std::string name = model ? trimmedText(*model) : "SSD";
        auto drive = fromLog(std::move(name), *page);
        if (!drive) continue;
        if (auto serial = attribute(controller / "serial")) {
            std::string s = trimmedText(*serial);
            if (!s.empty()) drive->serial = std::move(s);
        }
        drive->isInternal = internalFrom(controller);
        drives.push_back(std::move(*drive));
    }
    return drives;
}
