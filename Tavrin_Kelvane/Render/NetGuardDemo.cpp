/*
 * Builds the internet guard's configuration, status and history from fixed values. The link ids
 * "a" to "d" join the three, so an id changed in one place must change in the others. onBackup is
 * derived from a status such as onPrimary returns, and times are counted back from the caller's
 * `now`.
 */
#include "Tavrin_Kelvane/Render/NetGuardDemo.hpp"

#include <chrono>

namespace Render::NetGuardDemo {

namespace {

// Every link made here is enabled; the callers choose presence and health separately, so an
// unplugged link needs both false and absent.
NetGuardLinkStatus link(std::string id, std::string name, std::string device, bool present, bool wifi, bool metered,
                        NetGuardHealth health) {
    NetGuardLinkStatus link;
    link.service = NetGuardService{std::move(id), std::move(name), std::move(device), present, wifi};
    link.enabled = true;
    link.metered = metered;
    link.health = health;
    return link;
}

NetGuardHistoryEntry entry(NetGuardEvent event, std::string fromName, std::string toName,
                           std::optional<std::uint64_t> bytes) {
    return NetGuardHistoryEntry{std::move(event), std::move(fromName), std::move(toName), bytes};
}

}  // namespace

NetGuardConfig config() {
    NetGuardConfig config;
    config.enabled = true;
    // Same ids and order as the links in onPrimary(); the last value is true only for "c", the
    // link that is metered there.
    config.links = {{"a", true, false}, {"b", true, false}, {"c", true, true}, {"d", true, false}};
    return config;
}

NetGuardUsage usage() {
    NetGuardUsage usage;
    usage.add(0, true, "2026-12");
    usage.add(48'000'000, true, "2026-12");
    return usage;
}

NetGuardStatus onPrimary() {
    NetGuardStatus status;
    status.enabled = true;
    status.active = "a";
    status.links = {
        link("a", "Ethernet", "eth0", true, false, false, NetGuardHealth::ok),
        link("b", "Wi-Fi", "wlan0", true, true, false, NetGuardHealth::ok),
        link("c", "iPhone USB", "usb0", true, false, true, NetGuardHealth::ok),
        link("d", "Thunderbolt Bridge", "thunderbolt0", false, false, false, NetGuardHealth::absent),
    };
    // Index 2 is link "c", the metered one; reordering the list above would give its traffic to
    // another link.
    status.links[2].usage = usage();
    return status;
}

// Works on its own copy of the status. Only "a" and "b" go down: "c" keeps its health as the new
// active link, and "d" stays absent.
NetGuardStatus onBackup(NetGuardStatus status, Date now) {
    status.active = "c";
    status.onBackup = true;
    status.since = now - std::chrono::seconds(720);
    for (NetGuardLinkStatus& link : status.links) {
        if (link.service.id == "a" || link.service.id == "b") link.health = NetGuardHealth::down;
    }
    return status;
}

// Oldest first: the guard leaves "a" 3600 s before `now` and returns 2400 s before it, so the stay
// on "c" lasts 1200 s, or 20 minutes. Only the return carries a byte count.
std::vector<NetGuardHistoryEntry> history(Date now) {
    using Kind = NetGuardEvent::Kind;
    return {
        entry({Kind::failover, "a", "c", NetGuardResult::failed, now - std::chrono::seconds(3600)}, "Ethernet",
              "iPhone USB", std::nullopt),
        entry({Kind::back, "c", "a", std::nullopt, now - std::chrono::seconds(2400)}, "iPhone USB", "Ethernet",
              42'000'000),
    };
}

}  // namespace Render::NetGuardDemo
