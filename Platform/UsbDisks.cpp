/*
 * Builds a record for each USB whole disk found under a sysfs root. A name has to pass the shape
 * check before its entry is resolved and climbed to the USB device folder. The disk's own
 * attributes are then read from the block entry, the serial and bus position from that USB folder.
 * An attribute that cannot be read leaves its field empty or absent and the disk stays in the
 * list.
 */
#include "Platform/UsbDisks.hpp"

#include "Platform/TextFile.hpp"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace UsbDisks {

namespace usbDisksFile {
namespace {

// The USB device folder that <sys>/block/<name> runs through, or empty.
fs::path usbDeviceOf(const fs::path& sys, std::string_view name) {
    std::error_code ec;
    // Entries in "block" are symbolic links into the device tree; the USB folders appear among the
    // parents only once the link is resolved.
    const fs::path block = fs::canonical(sys / "block" / std::string(name), ec);
    if (ec) return {};
    const fs::path root = fs::canonical(sys, ec);
    if (ec) return {};
    // Climbing from the disk upwards makes the nearest USB device win, so a disk behind a hub
    // gives its own folder and not the hub's. The root is resolved too, or the comparison that
    // ends the climb would not match.
    for (fs::path at = block.parent_path(); !at.empty() && at != at.root_path() && at != root; at = at.parent_path()) {
        if (fs::exists(at / "busnum", ec) && fs::exists(at / "devpath", ec)) return at;
    }
    return {};
}

std::optional<std::uint64_t> activityOf(const fs::path& statFile) {
    std::optional<std::string> text = TextFile::readTrimmed(statFile);
    if (!text) return std::nullopt;
    std::vector<std::string_view> fields = TextFile::words(*text);
    // The third and seventh fields are the sectors read and written. The kernel counts them in
    // units of 512 bytes whatever the disk's own block size: 100 read and 20 written give 61440.
    if (fields.size() < 7) return std::nullopt;
    std::optional<std::uint64_t> read = TextFile::wholeNumber<std::uint64_t>(fields[2]);
    std::optional<std::uint64_t> written = TextFile::wholeNumber<std::uint64_t>(fields[6]);
    if (!read || !written) return std::nullopt;
    return (*read + *written) * 512;
}

bool nameOrder(const Disk& a, const Disk& b) {
    // Length goes first because plain text order would put "sdaa" before "sdb".
    if (a.device.size() != b.device.size()) return a.device.size() < b.device.size();
    return a.device < b.device;
}

}  // namespace
}  // namespace usbDisksFile

using namespace usbDisksFile;

bool isDiskName(std::string_view name) {
    if (name.size() < 3 || name.size() > 5 || name.substr(0, 2) != "sd") return false;
    return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<std::uint32_t> location(unsigned bus, std::string_view devpath) {
    if (bus > 0xFF) return std::nullopt;
    // Bus 1 with "1.4.2" starts as 0x01000000, then takes 1 at shift 20, 4 at 16 and 2 at 12,
    // giving 0x01142000.
    std::uint32_t value = static_cast<std::uint32_t>(bus) << 24;
    int shift = 20;
    for (std::string_view port : TextFile::words(devpath, ".")) {
        std::optional<unsigned> number = TextFile::wholeNumber<unsigned>(port);
        if (!number) return std::nullopt;
        // The sixth port uses shift 0. Later ones add nothing but are still parsed, so a port
        // there that is not a number makes the result absent.
        if (shift < 0) continue;
        value |= (*number & 0xFu) << shift;
        shift -= 4;
    }
    // Looks at the text itself, so that an empty port, as in "1..2" or "1.", is refused however
    // the splitting treats it.
    if (devpath.empty() || devpath.front() == '.' || devpath.back() == '.' || devpath.find("..") != std::string_view::npos)
        return std::nullopt;
    return value;
}

std::optional<std::vector<Disk>> list(const fs::path& sys) {
    std::error_code ec;
    fs::directory_iterator entries(sys / "block", ec);
    if (ec) return std::nullopt;
    std::vector<Disk> disks;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!isUsbWholeDisk(sys, name)) continue;
        // An empty slot of a card reader: a disk of no sectors.
        if (TextFile::readWholeNumber(entry.path() / "size") == 0) continue;
        // A disk whose size cannot be read gets here as well, since an absent number does not
        // equal 0.
        const fs::path usb = usbDeviceOf(sys, name);
        Disk disk;
        disk.device = name;
        disk.vendor = TextFile::readTrimmed(entry.path() / "device/vendor").value_or("");
        disk.model = TextFile::readTrimmed(entry.path() / "device/model").value_or("");
        disk.activity = activityOf(entry.path() / "stat");
        disk.serial = TextFile::readTrimmed(usb / "serial", "\n").value_or("");
        std::optional<long long> bus = TextFile::readWholeNumber(usb / "busnum");
        std::optional<std::string> devpath = TextFile::readTrimmed(usb / "devpath");
        if (bus && *bus >= 0 && devpath) disk.location = location(static_cast<unsigned>(*bus), *devpath);
        disks.push_back(std::move(disk));
    }
    std::sort(disks.begin(), disks.end(), nameOrder);
    return disks;
}

bool isUsbWholeDisk(const fs::path& sys, std::string_view name) {
    if (!isDiskName(name)) return false;
    std::error_code ec;
    const fs::path entry = sys / "block" / std::string(name);
    if (!fs::is_directory(entry, ec) || fs::exists(entry / "partition", ec)) return false;
    return !usbDeviceOf(sys, name).empty();
}

}  // namespace UsbDisks
