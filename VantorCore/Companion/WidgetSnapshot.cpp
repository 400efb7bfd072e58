/*
 * Condenses a full snapshot into the few figures a widget shows and carries them through a JSON
 * file in the application group's container. The constructor picks the figures, save encodes them
 * and replaces the file, and load decodes them on the reading side. A second file next to it
 * serves as a signal to read again; save does not touch it, so reloadAllTimelines has to be called
 * after saving.
 */
#include "VantorCore/Companion/WidgetSnapshot.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <algorithm>

WidgetSnapshot::WidgetSnapshot(const VantorSnapshot& snapshot) {
    const SystemMetrics& m = snapshot.metrics;
    date = m.timestamp;
    level = snapshot.assessment.level;
    if (snapshot.health) health = snapshot.health->score;
    cpu = m.cpu.usage;
    memoryUsed = m.memory.usedBytes;
    memoryTotal = m.memory.totalBytes;
    pressure = m.memory.pressure;
    swapBytes = m.memory.swapUsedBytes;
    if (snapshot.sensors) cpuCelsius = snapshot.sensors->cpuCelsius;
    jobs = snapshot.assessment.recommendedParallelJobs;

    const std::optional<SystemMetrics::Volume> boot = m.bootVolume();
    // Without a known boot volume every disk counts as external.
    for (const auto& v : m.volumes)
        disks.push_back(Disk{v.name, v.freeBytes, v.totalBytes, !boot || v.path != boot->path});
    // Stable, so the disks keep the snapshot's order within each group: /data, /, /usb with / as
    // boot volume becomes /, /data, /usb.
    std::stable_partition(disks.begin(), disks.end(), [](const Disk& d) { return !d.external; });

    if (snapshot.sensors && snapshot.sensors->connections) {
        const auto& list = *snapshot.sensors->connections;
        // The connection marked primary wins, else the first listed; an empty list leaves the
        // network unset.
        auto primary = std::find_if(list.begin(), list.end(), [](const NetworkConnection& c) { return c.primary; });
        if (primary != list.end())
            network = *primary;
        else if (!list.empty())
            network = list.front();
    }

    // Takes the front of the list without sorting, so heaviest first holds only if the snapshot's
    // apps already come in that order. Nine groups give four entries, two give two.
    const std::size_t count = std::min(mostApps, snapshot.apps.size());
    for (std::size_t i = 0; i < count; ++i) {
        const AppGroup& a = snapshot.apps[i];
        apps.push_back(App{a.name, a.bundlePath, a.cpuPercent, a.memoryBytes, a.category == ProcessCategory::aiAgent});
    }
}

std::optional<std::filesystem::path> WidgetSnapshot::url() {
    std::optional<std::filesystem::path> container = Paths::appGroupContainer();
    if (!container) return std::nullopt;
    return *container / "widget.json";
}

void WidgetSnapshot::save() const {
    if (auto file = url()) save(*file);
}

// Rewritten every tick and read by widgets alone: losing the last summary in a crash costs
// nothing, so the replacement is not synced to the disk.
void WidgetSnapshot::save(const std::filesystem::path& file) const {
    std::optional<std::string> bytes = Json::toJson(*this, Json::Form::store);
    // Encoding comes first, so a summary that does not encode leaves the file untouched.
    if (bytes) VantorStore::replaceRenewedDocument(file, *bytes);
}

std::optional<std::filesystem::path> WidgetSnapshot::reloadURL() {
    std::optional<std::filesystem::path> container = Paths::appGroupContainer();
    if (!container) return std::nullopt;
    return *container / "widget-reload";
}

void WidgetSnapshot::reloadAllTimelines(Date now) {
    if (auto file = reloadURL()) Files::replaceUnsynced(*file, IsoDate::format(now) + "\n");
}

std::optional<WidgetSnapshot> WidgetSnapshot::load() {
    auto file = url();
    if (!file) return std::nullopt;
    return load(*file);
}

std::optional<WidgetSnapshot> WidgetSnapshot::load(const std::filesystem::path& file) {
    return VantorStore::readDocument<WidgetSnapshot>(file);
}
