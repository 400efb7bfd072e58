#pragma once
// Whole disks attached through USB, from <sys>/block: every "sdX" entry whose device path
// runs through a USB device (a folder on the way holding "busnum" and "devpath"). What the
// kernel tells of each: the SCSI vendor and model, the sectors moved, the USB serial and
// where on the bus the device sits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UsbDisks {

struct Disk {
    std::string device;                    // the kernel's name, "sdb"
    std::string vendor;                    // device/vendor, trimmed; may be empty
    std::string model;                     // device/model, trimmed; may be empty
    std::optional<std::uint64_t> activity; // bytes read plus written (sectors × 512); absent without "stat"
    std::string serial;                    // the USB device's "serial", untrimmed; empty without one
    std::optional<std::uint32_t> location; // the USB bus and port path as one number (`location`)
};

// True for "sd" followed by one to three lower-case letters: the only names taken as disks.
bool isDiskName(std::string_view name);

// The bus number in the top byte, then one hexadecimal digit per port of `devpath`
// ("1.4.2"), from the highest digit down; ports above 15 keep their low four bits and
// ports past the sixth are dropped. Absent when `devpath` is not dot-separated numbers or
// the bus does not fit a byte.
std::optional<std::uint32_t> location(unsigned bus, std::string_view devpath);

// The USB whole disks in the kernel's name order (sdb before sdz before sdaa), leaving out
// those whose "size" is 0 (a card reader's slot without a card); absent when <sys>/block
// cannot be listed.
std::optional<std::vector<Disk>> list(const std::filesystem::path& sys = "/sys");

// Whether `name` passes `isDiskName` and <sys>/block/<name> is a whole disk (no partition)
// whose device path runs through USB.
bool isUsbWholeDisk(const std::filesystem::path& sys, std::string_view name);

}  // namespace UsbDisks
