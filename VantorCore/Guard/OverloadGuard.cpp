/*
 * Moves the guard's record between memory and guard.json. Loading decodes the text and then drops
 * pids of 1 or below from the pid tables. Saving asks hasState() first and either replaces the
 * file or removes it, so a missing file reads as no record.
 */
#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

bool OverloadGuard::hasState() const {
    // Demoted pids, cooldowns or aiDevices alone do not count: a record holding only those loses
    // its file at the next save.
    return slowing || !paused.empty() || ceilingMB > 0 || (guestCeilingMB && *guestCeilingMB >= 1) || !limited.empty() ||
           turnDevices.has_value();
}

namespace {

// Pid 1 is launchd, and POSIX kill() takes 0 and negative values as groups of processes, not as
// one process.
bool usable(std::int32_t pid) { return pid > 1; }

template <class T> void dropKeys(std::map<std::int32_t, T>& table) {
    std::erase_if(table, [](const auto& entry) { return !usable(entry.first); });
}
template <class T> void dropKeys(std::optional<std::map<std::int32_t, T>>& table) {
    if (table) dropKeys(*table);
}
void dropPids(std::set<std::int32_t>& pids) { std::erase_if(pids, [](std::int32_t p) { return !usable(p); }); }
void dropPids(std::vector<std::int32_t>& pids) { std::erase_if(pids, [](std::int32_t p) { return !usable(p); }); }

}  // namespace

OverloadGuard OverloadGuard::withoutUnusablePids() const {
    OverloadGuard kept = *this;
    dropKeys(kept.demotedAt);
    dropPids(kept.demoted);
    // A tree left without pids stays in the list here; forgetTheDead drops it in the next step.
    for (Paused& tree : kept.paused) dropPids(tree.pids);
    dropKeys(kept.cooldowns);
    if (kept.boosted) dropPids(*kept.boosted);
    dropKeys(kept.limited);
    dropKeys(kept.turnUDIDs);
    dropKeys(kept.turnDevices);
    if (kept.turnDevices) {
        // dropKeys checked only the job holders, so the pids listed under them need their own
        // pass.
        for (auto& entry : *kept.turnDevices) dropPids(entry.second);
    }
    dropKeys(kept.startTicks);
    return kept;
}

std::filesystem::path OverloadGuard::url(const std::filesystem::path& dataDirectory) { return dataDirectory / "guard.json"; }

std::optional<OverloadGuard> OverloadGuard::load() { return load(VantorStore::directory()); }

std::optional<OverloadGuard> OverloadGuard::load(const std::filesystem::path& dataDirectory) {
    std::optional<std::string> text = Files::read(url(dataDirectory));
    if (!text) return std::nullopt;
    std::optional<OverloadGuard> state = Json::fromJson<OverloadGuard>(*text, Json::Form::reference);
    if (!state) return std::nullopt;
    return state->withoutUnusablePids();
}

void OverloadGuard::save() const { save(VantorStore::directory()); }

void OverloadGuard::save(const std::filesystem::path& dataDirectory) const {
    VantorStore::ensureDirectory(dataDirectory);
    if (hasState()) {
        // A failed write leaves the previous file; a state that cannot be encoded is not kept.
        if (std::optional<std::string> text = Json::toJson(*this, Json::Form::reference)) {
            Files::writeAtomically(url(dataDirectory), *text);
            // Without this return the removal below would delete the file just written.
            return;
        }
    }
    Files::remove(url(dataDirectory));
}
