#pragma once
// The slow readings added to every snapshot: drive health, device batteries, latency,
// the public address and the external hard disks. Every member is optional.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/DeviceBattery.hpp"
#include "VantorCore/Readings/DriveHealth.hpp"
#include "VantorCore/Readings/HDDHealth.hpp"
#include "VantorCore/Readings/Latency.hpp"
#include "VantorCore/Readings/PublicAddress.hpp"

#include <optional>
#include <string>
#include <vector>

struct MonitorExtras {
    std::optional<std::vector<DriveHealth>> drives;
    std::optional<std::vector<DeviceBattery>> devices;
    std::optional<Latency> latency;
    std::optional<PublicAddress> publicAddress;
    std::optional<std::vector<HDDHealth>> hdds;
    std::optional<std::vector<std::string>> hddsWaiting;   // external disks listed as waiting
    std::optional<std::vector<std::string>> noSMART;       // external USB disks without SMART data

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("drives", self.drives)("devices", self.devices)("latency", self.latency)(
            "publicAddress", self.publicAddress)("hdds", self.hdds)("hddsWaiting", self.hddsWaiting)(
            "noSMART", self.noSMART);
    }
};
