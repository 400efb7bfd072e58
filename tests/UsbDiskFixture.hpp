#pragma once
// A /sys tree with whole disks as the kernel shows them: USB disks under a USB device
// (busnum, devpath, serial) with their SCSI vendor and model and sector counts, and SATA
// disks under an ATA host. <sys>/block/<name> links into the device tree as on a real machine.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

struct UsbDiskFixture {
    std::filesystem::path sys;

    struct Usb {
        std::string vendor = "WD      ";
        std::string model = "Elements 25A2   ";
        std::string serial = "575834314134";
        int bus = 2;
        std::string devpath = "1";
        std::uint64_t sectorsRead = 1000;
        std::uint64_t sectorsWritten = 200;
    };

    static void put(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Adds <name> as a USB disk (each disk its own SCSI host, numbered after its last letter).
    void addUsb(const std::string& name) const { addUsb(name, Usb()); }
    void addUsb(const std::string& name, const Usb& usb) const {
        const std::string host = std::to_string(6 + (name.back() - 'a'));
        const std::string usbDevice = std::to_string(usb.bus) + "-" + usb.devpath;
        const std::filesystem::path device = sys / "devices/pci0000:00/0000:00:14.0" / ("usb" + std::to_string(usb.bus)) /
                                             usbDevice;
        put(device / "busnum", std::to_string(usb.bus) + "\n");
        put(device / "devpath", usb.devpath + "\n");
        if (!usb.serial.empty()) put(device / "serial", usb.serial + "\n");
        const std::filesystem::path scsi = device / (usbDevice + ":1.0") / ("host" + host) / ("target" + host + ":0:0") /
                                           (host + ":0:0:0");
        link(name, scsi, usb.vendor, usb.model);
        setActivity(name, usb.sectorsRead, usb.sectorsWritten);
    }

    // Adds <name> as a disk on a SATA port.
    void addSata(const std::string& name) const {
        const std::filesystem::path scsi = sys / "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
        link(name, scsi, "ATA     ", "Samsung SSD 870 ");
        setActivity(name, 10, 10);
    }

    // The disk's counters of sectors read and written in its "stat".
    void setActivity(const std::string& name, std::uint64_t sectorsRead, std::uint64_t sectorsWritten) const {
        put(sys / "block" / name / "stat", "    1042        0 " + std::to_string(sectorsRead) + "      300      58        0 " +
                                               std::to_string(sectorsWritten) + "     120        0     400     420\n");
    }

    // Adds the partition <name><number> under the disk.
    void addPartition(const std::string& name, int number) const {
        put(sys / "block" / name / (name + std::to_string(number)) / "partition", std::to_string(number) + "\n");
    }

private:
    void link(const std::string& name, const std::filesystem::path& scsi, const std::string& vendor,
              const std::string& model) const {
        put(scsi / "vendor", vendor + "\n");
        put(scsi / "model", model + "\n");
        const std::filesystem::path block = scsi / "block" / name;
        std::filesystem::create_directories(block);
        std::filesystem::create_directory_symlink("../..", block / "device");
        std::filesystem::create_directories(sys / "block");
        std::filesystem::create_directory_symlink(std::filesystem::relative(block, sys / "block"), sys / "block" / name);
    }
};
