#pragma once
// The small load summary the desktop widget shows: a few figures of one full snapshot,
// kept as "widget.json" in the application group's container, which the application and
// the widget can both reach. The file holds the last summary saved.

#include "Platform/Clock.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/NetworkConnection.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VantorSnapshot;

struct WidgetSnapshot {
    struct Disk {
        std::string name;
        std::int64_t freeBytes = 0;
        std::int64_t totalBytes = 0;
        bool external = false;  // every volume but the boot volume

        friend bool operator==(const Disk&, const Disk&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("freeBytes", self.freeBytes)("totalBytes", self.totalBytes)("external",
                                                                                              self.external);
        }
    };

    struct App {
        std::string name;
        std::string bundlePath;
        double cpuPercent = 0;       // summed over its processes
        std::uint64_t memoryBytes = 0;
        bool ai = false;             // its group is an AI agent

        friend bool operator==(const App&, const App&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("bundlePath", self.bundlePath)("cpuPercent", self.cpuPercent)(
                "memoryBytes", self.memoryBytes)("ai", self.ai);
        }
    };

    static constexpr std::string_view appGroup = "KW7Q3ZN2XB.com.plorva.TavrinVantor";
    static constexpr std::size_t mostApps = 4;

    Date date{};
    LoadLevel level = LoadLevel::ok;
    std::optional<std::int64_t> health;
    double cpu = 0;  // 0 idle to 1 all cores busy
    std::uint64_t memoryUsed = 0;
    std::uint64_t memoryTotal = 0;
    std::string pressure;  // "normal", "warning" or "critical"
    std::uint64_t swapBytes = 0;
    std::optional<double> cpuCelsius;
    std::int64_t jobs = 0;     // heavy jobs that may run in parallel now
    std::vector<Disk> disks;  // internal first
    std::vector<App> apps;    // heaviest first
    std::optional<NetworkConnection> network;

    WidgetSnapshot() = default;
    // The figures of `snapshot`, copied unchanged.
    explicit WidgetSnapshot(const VantorSnapshot& snapshot);

    // "widget.json" in the application group's container; none when there is no container.
    static std::optional<std::filesystem::path> url();

    // Replaces the file atomically. Nothing is written when there is no container or the
    // summary holds a number that is not finite; a failed write leaves the old file whole.
    void save() const;
    void save(const std::filesystem::path& file) const;

    // Asks the widgets to read the summary again: "widget-reload" beside "widget.json" is
    // replaced (widgets watch its folder). Nothing without a container; failures are silent.
    static std::optional<std::filesystem::path> reloadURL();
    static void reloadAllTimelines(Date now);

    // The summary stored; none when there is no container or the file is missing,
    // unreadable or lacks a required key.
    static std::optional<WidgetSnapshot> load();
    static std::optional<WidgetSnapshot> load(const std::filesystem::path& file);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("level", self.level)("health", self.health)("cpu", self.cpu)(
            "memoryUsed", self.memoryUsed)("memoryTotal", self.memoryTotal)("pressure", self.pressure)(
            "swapBytes", self.swapBytes)("cpuCelsius", self.cpuCelsius)("jobs", self.jobs)("disks", self.disks)(
            "apps", self.apps)("network", self.network);
    }
};
