// Ranking a link that NetworkManager runs: through the settings it applied to the link, so
// that NetworkManager itself keeps the link's routes at the ranked metrics.

#include "VantorCore/NetGuard/NetGuardRank.hpp"

#include "VantorCore/NetGuard/NetGuardLinks.hpp"
#include "VantorCore/NetGuard/NetGuardRankParts.hpp"

#include "Platform/SdBus.hpp"

#include <algorithm>

namespace netGuardRankManagerImpl {
namespace {

using NetGuardSystem::rankBand;
using NetworkManagerDevice::activated;
using NetworkManagerDevice::DeviceError;

// All NetworkManager asks of one step together: the app's request gives up after 3 s.
constexpr double stepBudget = 2.0;

bool ours(std::int64_t metric) { return metric >= static_cast<std::int64_t>(rankBand); }

template <class Items> auto* ofFamily(Items& items, int family) {
    auto found = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.family == family; });
    return found == items.end() ? nullptr : &*found;
}

std::optional<std::int64_t>& metricOf(NetworkManagerDevice::Applied& applied, int family) {
    return family == AF_INET ? applied.ipv4Metric : applied.ipv6Metric;
}

}  // namespace
}  // namespace netGuardRankManagerImpl

using namespace netGuardRankManagerImpl;

NetworkManagerDevice::Session* NetGuardRank::Manager::session() {
    if (tried_) return session_.get();
    tried_ = true;
    if (owner_.systemBus_.empty()) return nullptr;
    if (!SdBus::api()) {
        owner_.noteManager("NetworkManager not asked: libsystemd cannot be loaded");
        return nullptr;
    }
    std::unique_ptr<NetworkManagerDevice::Session> opened;
    try {
        opened = std::make_unique<NetworkManagerDevice::Session>(owner_.systemBus_, stepBudget);
    } catch (const DeviceError& e) {
        // No bus at the address: no NetworkManager either.
        owner_.noteManager("NetworkManager not asked, no system bus: " + std::string(e.what()));
        return nullptr;
    }
    try {
        // The running system's processes, whatever root the boot's id is read from.
        if (!opened->serviceHere("/proc")) {
            owner_.noteManager("NetworkManager not running in this network namespace: links ranked by their routes");
            return nullptr;
        }
    } catch (const DeviceError& e) {
        // It may be there, but busy: nothing is changed behind its back.
        failed_ = true;
        owner_.noteManager("NetworkManager not answering: " + std::string(e.what()));
        return nullptr;
    }
    session_ = std::move(opened);
    owner_.managerNoted_.clear();
    return session_.get();
}

void NetGuardRank::noteManager(const std::string& why) {
    if (why == managerNoted_) return;
    managerNoted_ = why;
    note(why);
}

std::optional<std::string> NetGuardRank::managedDevice(const std::string& name, const RtNetlink::Link& link,
                                                       Manager& manager) {
    NetworkManagerDevice::Session* session = manager.session();
    if (!session) {
        if (manager.failed()) throw DeviceError("not answering");
        return std::nullopt;
    }
    std::optional<NetworkManagerDevice::Device> device = session->device(name);
    // A link it only watches (set up by someone else), or one of the same name elsewhere,
    // is ranked by its routes.
    if (!device || !device->managed || device->external || device->ifindex != static_cast<std::uint32_t>(link.index))
        return std::nullopt;
    return device->path;
}

std::optional<std::string> NetGuardRank::rankManaged(const std::string& name, const RtNetlink::Link& link,
                                                     const Tables& tables, NetworkManagerDevice::Session& session,
                                                     const std::string& devicePath) {
    const std::string refused = "the system refused to rank " + name;
    auto held = std::find_if(held_.begin(), held_.end(), [&](const Entry& e) { return e.link == name; });
    if (held != held_.end() && held->ifindex != link.index) {
        // The link held under this name is gone: its entry is dropped unchanged.
        held_.erase(held);
        save();
    }
    // Settings applied anew are read again, and so is each family's route: a refusal
    // (another version applied meanwhile) is tried once more from what is then applied.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (session.state(devicePath) != activated) return refused;
            NetworkManagerDevice::Applied applied = session.applied(devicePath);
            held = std::find_if(held_.begin(), held_.end(), [&](const Entry& e) { return e.link == name; });
            Entry entry = held != held_.end() ? *held : Entry{name, link.index, {}, Backend::networkManager, {}};
            std::vector<Original> originals;
            for (const RtNetlink::Route& route : tables.routes) {
                if (route.sharedNextHops || route.outputLink != link.index || ofFamily(originals, route.family)) continue;
                originals.push_back({route.family, NetGuardSystem::ownMetric(route.metric)});
            }
            std::optional<std::int64_t> wanted[2];
            for (int family : {AF_INET, AF_INET6}) {
                // A family without a default route now keeps what was read before.
                if (!ofFamily(originals, family))
                    if (const Original* before = ofFamily(entry.originals, family)) originals.push_back(*before);
                const std::optional<std::int64_t>& metric = metricOf(applied, family);
                if (!metric) continue;  // no settings for this family
                // A value of the settings that is not ours is their own: what release applies.
                Setting* setting = ofFamily(entry.settings, family);
                if (!ours(*metric)) {
                    if (setting) setting->metric = *metric;
                    else entry.settings.push_back({family, *metric});
                } else if (!setting) {
                    entry.settings.push_back({family, *metric - static_cast<std::int64_t>(rankBand)});
                }
                if (const Original* original = ofFamily(originals, family))
                    wanted[family == AF_INET ? 0 : 1] = static_cast<std::int64_t>(original->metric) + rankBand;
            }
            entry.originals = originals;
            const bool changed = held == held_.end() || held->originals != entry.originals ||
                                 held->settings != entry.settings || held->backend != entry.backend;
            if (held == held_.end()) held_.push_back(entry);
            else *held = entry;
            // Written before NetworkManager is asked to change anything.
            if (changed && !save()) return refused;
            if ((!wanted[0] || wanted[0] == applied.ipv4Metric) && (!wanted[1] || wanted[1] == applied.ipv6Metric))
                return std::nullopt;
            session.reapply(devicePath, applied, wanted[0], wanted[1]);
            return std::nullopt;
        } catch (const DeviceError& e) {
            note("rank " + name + ": NetworkManager: " + e.what());
        }
    }
    return refused;
}

bool NetGuardRank::releaseManaged(const Entry& entry, const Tables& tables, Manager& manager) {
    const RtNetlink::Link* link = tables.link(entry.link);
    // The link held is gone (its name may now be another link's): nothing of ours is left.
    if (!link || link->index != entry.ifindex) return true;
    NetworkManagerDevice::Session* session = manager.session();
    // NetworkManager is gone: the routes it left ranked are put back as they were.
    if (!session) return !manager.failed() && release(entry, tables);
    try {
        std::optional<NetworkManagerDevice::Device> device = session->device(entry.link);
        if (!device || device->ifindex != static_cast<std::uint32_t>(entry.ifindex)) return release(entry, tables);
        // Not activated: its next activation applies its own settings.
        if (device->state != activated) return true;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                NetworkManagerDevice::Applied applied = session->applied(device->path);
                // Only a value still ours is put back: one set since then stays.
                std::optional<std::int64_t> back[2];
                for (int family : {AF_INET, AF_INET6}) {
                    const std::optional<std::int64_t>& metric = metricOf(applied, family);
                    if (!metric || !ours(*metric)) continue;
                    const Setting* setting = ofFamily(entry.settings, family);
                    back[family == AF_INET ? 0 : 1] = setting ? setting->metric : NetworkManagerDevice::unsetMetric;
                }
                if (!back[0] && !back[1]) return true;
                session->reapply(device->path, applied, back[0], back[1]);
                return true;
            } catch (const DeviceError& e) {
                note("rank: releasing " + entry.link + ": NetworkManager: " + e.what());
            }
        }
    } catch (const DeviceError& e) {
        note("rank: releasing " + entry.link + ": NetworkManager: " + e.what());
    }
    return false;
}
