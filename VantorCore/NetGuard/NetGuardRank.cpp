/*
 * Ranks links last by raising the metrics of their default routes, or through NetworkManager for
 * the links it runs, and undoes this once a link is no longer wanted. wanted_ holds the latest
 * request, while held_ records each ranked link with its original metrics and the way it was
 * ranked. The state file carries held_ over to the next process of the same boot. set() and
 * recheck() both read the tables once, release the unwanted links and then rank the others.
 */
#include "VantorCore/NetGuard/NetGuardRank.hpp"

#include "VantorCore/NetGuard/NetGuardRankParts.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Fans/HelperStateFile.hpp"
#include "VantorCore/NetGuard/NetGuardLinks.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <linux/capability.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace netGuardRankImpl {
namespace {

using NetGuardSystem::rankBand;

const std::string noRanking = "this system has no interface ranking";
// Written by save() and compared by the constructor; with another text, existing files would be
// read as ranked through routes.
const std::string managerBackend = "networkmanager";

// CAP_NET_ADMIN in the effective set: without it the kernel refuses every route change.
bool mayChangeRoutes() {
    // Version 3 splits the capabilities over two 32-bit words. CAP_NET_ADMIN is 12, so it is bit
    // 12 of word 0. A failed call counts as not allowed.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

// Judged by the value alone: 1000100 is ours, 100 is not. release() therefore also asks for a
// recorded original before it touches a route.
bool ours(std::uint32_t metric) { return metric >= rankBand; }

// A multipath route may name its links only among its next hops, so both places are searched.
bool through(const RtNetlink::Route& route, int ifindex) {
    return route.outputLink == ifindex ||
           std::find(route.nextHopLinks.begin(), route.nextHopLinks.end(), ifindex) != route.nextHopLinks.end();
}

// A kernel refusal that is only news: the route is already there, or already gone.
bool harmless(const RtNetlink::RtNetlinkError& e, bool adding) {
    return adding ? e.code() == EEXIST : e.code() == ESRCH;
}

}  // namespace
}  // namespace netGuardRankImpl

using namespace netGuardRankImpl;

// Takes up what an earlier process of this boot left ranked. It fills held_ but not wanted_, which
// set() assigns.
NetGuardRank::NetGuardRank(std::filesystem::path stateFile, std::filesystem::path procRoot, std::string systemBus)
    : stateFile_(std::move(stateFile)), systemBus_(std::move(systemBus)), bootId_(HelperStateFile::bootId(procRoot)) {
    std::optional<std::string> text = Files::read(stateFile_);
    if (!text) return;
    // With exceptions turned off, broken text gives a discarded value, which is not an object and
    // so ends the reading below.
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
    // Interface indexes and raised routes do not outlast a boot, so another boot's file means
    // nothing here. The test for an empty id matters because a file without one also reads as
    // empty and would match.
    if (!document.is_object() || bootId_.empty() || document.value("bootId", std::string()) != bootId_) return;
    try {
        for (const nlohmann::json& item : document.value("links", nlohmann::json::array())) {
            // An entry joins held_ only once it has been read completely. The first damaged one
            // throws and ends the loop, so those before it stay and those after it are not read.
            Entry entry{item.at("link").get<std::string>(), item.at("ifindex").get<int>(), {}, Backend::routes, {}};
            for (const nlohmann::json& original : item.at("originals"))
                entry.originals.push_back(
                    {original.at("family").get<int>(), original.at("metric").get<std::uint32_t>()});
            // Entries without a backend were written before links were ranked otherwise.
            if (item.value("backend", std::string()) == managerBackend) {
                entry.backend = Backend::networkManager;
                for (const nlohmann::json& setting : item.at("settings"))
                    entry.settings.push_back(
                        {setting.at("family").get<int>(), setting.at("metric").get<std::int64_t>()});
            }
            held_.push_back(std::move(entry));
        }
    } catch (const nlohmann::json::exception&) {
        // A damaged entry: what could be read is kept.
    }
}

NetGuardRank::~NetGuardRank() = default;

// Sorted, and a name that occurs in more than one entry is told once.
std::vector<std::string> NetGuardRank::interfaces() const {
    std::vector<std::string> names;
    for (const Entry& entry : held_) names.push_back(entry.link);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void NetGuardRank::note(const std::string& text) const {
    if (log) log(text);
}

// Writes the whole of held_ each time, replacing the file in one step. False means it was not
// written; rankLink() then raises no route in that call, while releaseUnwanted() carries on.
bool NetGuardRank::save() {
    nlohmann::json links = nlohmann::json::array();
    for (const Entry& entry : held_) {
        nlohmann::json originals = nlohmann::json::array();
        for (const Original& original : entry.originals)
            originals.push_back({{"family", original.family}, {"metric", original.metric}});
        nlohmann::json item{{"link", entry.link}, {"ifindex", entry.ifindex}, {"originals", originals}};
        // Entries ranked through routes get no backend field, which the constructor reads back as
        // routes.
        if (entry.backend == Backend::networkManager) {
            nlohmann::json settings = nlohmann::json::array();
            for (const Setting& setting : entry.settings)
                settings.push_back({{"family", setting.family}, {"metric", setting.metric}});
            item["backend"] = managerBackend;
            item["settings"] = settings;
        }
        links.push_back(std::move(item));
    }
    const nlohmann::json document{{"bootId", bootId_}, {"links", links}};
    if (!stateFile_.parent_path().empty()) Files::createDirectories(stateFile_.parent_path(), 0700);
    if (Files::writeAtomically(stateFile_, document.dump(2) + "\n", 0600)) return true;
    note("ranking state " + stateFile_.string() + ": not written");
    return false;
}

// Each name is tried even after another has failed, and the error returned is that of the last
// failure. No value means that every name was ranked.
std::optional<std::string> NetGuardRank::set(const std::vector<std::string>& names) {
    if (!mayChangeRoutes()) return noRanking;
    if (names.empty() && held_.empty()) return std::nullopt;
    // Assigned before the tables are read: if that fails, a later recheck() still releases by the
    // new request.
    wanted_ = std::set<std::string>(names.begin(), names.end());
    Tables tables;
    try {
        tables = Tables::read();
    } catch (const RtNetlink::RtNetlinkError& e) {
        note(std::string("rank: ") + e.what());
        // A failed clearing is not told as an error; the links stay held, and recheck() tries to
        // release them again.
        return names.empty() ? std::nullopt : std::optional<std::string>("the system refused to rank " + names.back());
    }
    Manager manager(*this);
    // The tables need no second reading after this: releasing touches only links that are not
    // wanted, and every name ranked below is wanted.
    releaseUnwanted(tables, manager);
    std::optional<std::string> error;
    for (const std::string& name : names) {
        const RtNetlink::Link* link = tables.link(name);
        if (!link || (link->flags & IFF_LOOPBACK) || VPNDetect::isTunnel(name)) {
            error = "no interface " + name;
            continue;
        }
        // Name and index must both match. When a name has passed to another adapter, that link is
        // looked at afresh instead of inheriting the old one's way of ranking.
        auto held = std::find_if(held_.begin(), held_.end(),
                                 [&](const Entry& e) { return e.link == name && e.ifindex == link->index; });
        std::optional<std::string> failed;
        if (held != held_.end() && held->backend == Backend::routes) {
            // A link keeps the way it was ranked until it is released.
            failed = rankLink(name, *link, tables);
        } else {
            const bool heldByManager = held != held_.end();
            try {
                if (std::optional<std::string> device = managedDevice(name, *link, manager))
                    failed = rankManaged(name, *link, tables, *manager.session(), *device);
                else if (heldByManager)
                    failed = "the system refused to rank " + name;  // NetworkManager no longer runs it
                else
                    failed = rankLink(name, *link, tables);
            } catch (const NetworkManagerDevice::DeviceError& e) {
                // NetworkManager may run this link: its routes are not touched behind its back.
                note("rank " + name + ": NetworkManager: " + e.what());
                failed = "the system refused to rank " + name;
            }
        }
        if (failed) error = failed;
    }
    return error;
}

// The error is dropped. A link that could not be released keeps its entry for a later try.
void NetGuardRank::clear() { set({}); }

// Applies the latest request again to links already held, for instance when a default route has
// come back with its own metric. A wanted link that is not held is not taken up here, and failures
// go only to the log.
void NetGuardRank::recheck() {
    if (held_.empty() || !mayChangeRoutes()) return;
    Tables tables;
    try {
        tables = Tables::read();
    } catch (const RtNetlink::RtNetlinkError& e) {
        note(std::string("rank: ") + e.what());
        return;
    }
    Manager manager(*this);
    releaseUnwanted(tables, manager);
    struct Kept {
        std::string name;
        int ifindex;
        Backend backend;
    };
    // Copied out first, because rankLink() may erase from held_ or add to it, which would
    // invalidate a loop running over it.
    std::vector<Kept> kept;
    for (const Entry& entry : held_)
        if (wanted_.count(entry.link)) kept.push_back({entry.link, entry.ifindex, entry.backend});
    for (const Kept& entry : kept) {
        // A link gone, or another one under its name, waits for the next request.
        const RtNetlink::Link* link = tables.link(entry.name);
        if (!link || link->index != entry.ifindex) continue;
        std::optional<std::string> failed;
        if (entry.backend == Backend::routes) {
            failed = rankLink(entry.name, *link, tables);
        } else if (NetworkManagerDevice::Session* session = manager.session()) {
            // Caught for each link, so trouble with one device does not keep the others from being
            // ranked.
            try {
                // Only an activated device has settings to rank; its activation brings it here again.
                std::optional<NetworkManagerDevice::Device> device = session->device(entry.name);
                if (!device || device->ifindex != static_cast<std::uint32_t>(entry.ifindex) ||
                    device->state != NetworkManagerDevice::activated)
                    continue;
                failed = rankManaged(entry.name, *link, tables, *session, device->path);
            } catch (const NetworkManagerDevice::DeviceError& e) {
                note("rank " + entry.name + ": NetworkManager: " + e.what());
            }
        }
        if (failed) note("rank: " + *failed);
    }
}

// Wanted entries are kept without calling either release. An unwanted one leaves held_ only when
// its release succeeded, so a failure is tried again with the next request or recheck.
void NetGuardRank::releaseUnwanted(const Tables& tables, Manager& manager) {
    const std::size_t before = held_.size();
    std::vector<Entry> kept;
    for (Entry& entry : held_) {
        const bool released = !wanted_.count(entry.link) && (entry.backend == Backend::networkManager
                                                                 ? releaseManaged(entry, tables, manager)
                                                                 : release(entry, tables));
        if (!released) kept.push_back(std::move(entry));
    }
    held_ = std::move(kept);
    // Nothing is added here, so a changed size means something was released. If this write fails,
    // the file still lists the link; for one ranked through routes, a later process finds no
    // raised route left and drops the entry.
    if (held_.size() != before) save();
}

// Puts back the routes recorded for one entry. True means the entry can be forgotten, including
// when there was nothing to put back.
bool NetGuardRank::release(const Entry& entry, const Tables& tables) {
    const RtNetlink::Link* link = tables.link(entry.link);
    // The link held is gone (its name may now be another link's): nothing of ours is left.
    if (!link || link->index != entry.ifindex) return true;
    bool done = true;
    for (const RtNetlink::Route& route : tables.routes) {
        // Routes with shared next hops are passed over because rankLink() does not raise them.
        if (route.sharedNextHops || route.outputLink != entry.ifindex || !ours(route.metric)) continue;
        // A route at 1000100 gives back 100 and is restored if 100 was recorded for its address
        // family. One at 1000200 without a recorded 200 is left alone.
        const Original original{route.family, route.metric - rankBand};
        if (std::find(entry.originals.begin(), entry.originals.end(), original) == entry.originals.end()) continue;
        try {
            try {
                // The restored route is added before the raised one goes, so the link is not left
                // without a default in between. If the removal fails, the next try finds the
                // restored route already there, passes over that refusal and removes again.
                RtNetlink::addWithMetric(route, original.metric);
            } catch (const RtNetlink::RtNetlinkError& e) {
                if (!harmless(e, true)) throw;
            }
            try {
                RtNetlink::remove(route);
            } catch (const RtNetlink::RtNetlinkError& e) {
                if (!harmless(e, false)) throw;
            }
        } catch (const RtNetlink::RtNetlinkError& e) {
            note("rank: releasing " + entry.link + ": " + e.what());
            // The remaining routes are still tried; false keeps the entry, with its originals, for
            // another attempt.
            done = false;
        }
    }
    return done;
}

// A link without a default route is held all the same, with no originals and no error, so that
// recheck() can raise a route that appears later.
std::optional<std::string> NetGuardRank::rankLink(const std::string& name, const RtNetlink::Link& link,
                                                  const Tables& tables) {
    // Through its default routes (a link NetworkManager runs never comes here: set() sends
    // it to rankManaged).
    auto held = std::find_if(held_.begin(), held_.end(), [&](const Entry& e) { return e.link == name; });
    if (held != held_.end() && held->ifindex != link.index) {
        // The link held under this name is gone: its entry is dropped unchanged.
        held_.erase(held);
        held = held_.end();
    }
    Entry entry = held != held_.end() ? *held : Entry{name, link.index, {}, Backend::routes, {}};
    std::optional<std::string> error;
    // Points into `tables`, which does not change during this call.
    std::vector<const RtNetlink::Route*> demote;
    for (const RtNetlink::Route& route : tables.routes) {
        if (!through(route, link.index)) continue;
        // Such a route is left as it is and reported as refused, yet the link's other routes are
        // still raised.
        if (route.sharedNextHops) {
            error = "the system refused to rank " + name;
            continue;
        }
        // A value already ours is never raised again; its original is known all the same.
        const Original original{route.family, NetGuardSystem::ownMetric(route.metric)};
        // Each pair of family and metric is recorded once, so seeing the same routes again leaves
        // the entry as it was.
        if (std::find(entry.originals.begin(), entry.originals.end(), original) == entry.originals.end())
            entry.originals.push_back(original);
        if (!ours(route.metric)) demote.push_back(&route);
    }
    // True for a new entry or one that gained an original, so a recheck that finds nothing new
    // does not rewrite the file.
    const bool changed = held == held_.end() || held->originals != entry.originals;
    if (held == held_.end()) held_.push_back(entry);
    else *held = entry;
    // Written before any route changes.
    if (changed && !save()) {
        // With no route left to raise, the failed write is only logged, and the caller hears just
        // of an error met above.
        if (demote.empty()) return error;
        return "the system refused to rank " + name;
    }
    for (const RtNetlink::Route* route : demote) {
        try {
            try {
                // The metric is part of a route's identity, so it is changed by adding a copy and
                // removing the first: 100 becomes 1000100. Adding first keeps a default in place
                // throughout. Only metrics below 1000000 get here, so the sum stays under 2000000
                // and cannot overflow.
                RtNetlink::addWithMetric(*route, route->metric + rankBand);
            } catch (const RtNetlink::RtNetlinkError& e) {
                if (!harmless(e, true)) throw;
            }
            try {
                RtNetlink::remove(*route);
            } catch (const RtNetlink::RtNetlinkError& e) {
                if (!harmless(e, false)) throw;
            }
        } catch (const RtNetlink::RtNetlinkError& e) {
            note("rank " + name + ": " + e.what());
            // A missing permission is told as a system without ranking, any other failure as a
            // refusal of this link. The loop goes on, so some routes may be raised even when an
            // error is returned.
            error = e.code() == EPERM ? noRanking : "the system refused to rank " + name;
        }
    }
    return error;
}
