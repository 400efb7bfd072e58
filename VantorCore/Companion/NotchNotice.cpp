/*
 * Translates the kinds, groups and levels of notices to and from their raw values and assigns each
 * kind to a group. The reverse lookups search with rawValue, so both directions rest on the same
 * name tables. A notice's id and group are derived from its fields on each call.
 */
#include "VantorCore/Companion/NotchNotice.hpp"

namespace {

// Indexed by the enumerator's value, so the order must follow Kind exactly: lowDisk is 8 and its
// name stands at index 8. A name out of place would mislabel notices without an error.
constexpr std::array<std::string_view, 26> kindNames{
    "jobSilent",    "simulatorsDown", "jobFailed",   "jobLost",      "overloaded",   "aiPaused",   "aiSlowed",
    "quitProposal", "lowDisk",        "upsOnBattery", "batteryLow",  "deviceLow",    "diskHealth", "hot",
    "update",       "internetDown",   "backupLink",  "guardPaused",  "vpnDropped",   "screenViewed",
    "remoteClaude", "scriptFailed",   "buildReady",  "buildFailed",  "checksFailed", "macOverloaded"};

constexpr std::array<std::string_view, 7> groupNames{"queue", "mac", "network", "scripts", "dev", "github", "macs"};

}  // namespace

// at throws std::out_of_range for a value beyond the table instead of reading past it.
std::string_view rawValue(NotchNotice::Kind kind) { return kindNames.at(static_cast<std::size_t>(kind)); }

std::string_view rawValue(NotchNotice::Group group) { return groupNames.at(static_cast<std::size_t>(group)); }

std::optional<NotchNotice::Kind> notchKindFrom(std::string_view raw) {
    // Walks allKinds, so a kind left out of that array would have a name but could not be found by
    // it.
    for (auto kind : NotchNotice::allKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::optional<NotchNotice::Group> notchGroupFrom(std::string_view raw) {
    for (auto group : NotchNotice::allGroups)
        if (rawValue(group) == raw) return group;
    return std::nullopt;
}

std::optional<NotchNotice::Level> notchLevelFrom(std::int64_t raw) {
    // The range is tested before the cast, so no Level without an enumerator arises here.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<NotchNotice::Level>(raw);
}

NotchNotice::Group groupOf(NotchNotice::Kind kind) {
    using K = NotchNotice::Kind;
    using G = NotchNotice::Group;
    // Without a default label, compilers that warn about unhandled enumerators can point out a new
    // kind with no group. The return after the switch serves only values outside the enumeration.
    switch (kind) {
    case K::jobSilent:
    case K::simulatorsDown:
    case K::jobFailed:
    case K::jobLost: return G::queue;
    case K::overloaded:
    case K::aiPaused:
    case K::aiSlowed:
    case K::quitProposal:
    case K::lowDisk:
    case K::upsOnBattery:
    case K::batteryLow:
    case K::deviceLow:
    case K::diskHealth:
    case K::hot:
    case K::update: return G::mac;
    case K::internetDown:
    case K::backupLink:
    case K::guardPaused:
    case K::vpnDropped:
    case K::screenViewed:
    case K::remoteClaude: return G::network;
    case K::scriptFailed: return G::scripts;
    case K::buildReady:
    case K::buildFailed: return G::dev;
    case K::checksFailed: return G::github;
    case K::macOverloaded: return G::macs;
    }
    return G::queue;
}

// jobFailed with ref "42" gives "jobFailed:42"; with an empty ref and the name "nightly" it gives
// "jobFailed:nightly". Notices of one kind that share a ref therefore share an id, whatever their
// names.
std::string NotchNotice::id() const { return std::string(rawValue(kind)) + ":" + (ref.empty() ? name : ref); }

NotchNotice::Group NotchNotice::group() const { return groupOf(kind); }
