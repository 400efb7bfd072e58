/*
 * Reads simctl's list of installed simulator runtimes and picks the older ones that may be offered
 * for removal. The JSON is parsed into RuntimeInfo records, grouped by platform and device model,
 * and within each group the newest, the last used and those in use are held back. What is offered
 * carries a label that ends in the runtime's id, and removeSimulatorRuntimes later takes the id
 * back out of that label. The tolerant JSON readers here also serve the device and image finders.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/CleanupToolRunner.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <algorithm>
#include <map>

namespace Cleanup {

namespace {

// This is 30 days of 86400 seconds.
constexpr std::chrono::seconds recentUse{2592000};
// runtimeLabel writes this separator and removeSimulatorRuntimes searches for it, so both must
// keep using the same one.
constexpr std::string_view labelSeparator = " \u00B7 ";

// Turns a missing member and a read that throws JsonError into the same empty answer, so callers
// can give a default with value_or. Other exceptions pass through.
template <typename Read>
auto jsonField(const Json::Value& object, std::string_view key, Read read) -> std::optional<decltype(read(object))> {
    const auto value = object.member(key);
    if (!value) return std::nullopt;
    try {
        return read(*value);
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

// Without a version the entry yields nothing, because oldRuntimes could not rank it. The other
// fields have fallbacks, with the member's key standing in for a missing identifier.
std::optional<RuntimeInfo> runtimeInfo(const std::string& key, const Json::Value& entry) {
    RuntimeInfo info;
    const auto version = textMember(entry, "version");
    if (!version) return std::nullopt;
    info.version = *version;
    info.id = textMember(entry, "identifier").value_or(key);
    info.runtime = textMember(entry, "runtimeIdentifier").value_or("");
    const std::string platform = textMember(entry, "platformIdentifier").value_or("");
    // Keeps what follows the last dot: "com.apple.platform.iphonesimulator" becomes
    // "iphonesimulator". Text without a dot is kept whole.
    info.platform = platform.substr(platform.rfind('.') == std::string::npos ? 0 : platform.rfind('.') + 1);
    // A size that does not read as an integer is tried as a real number and cut to whole bytes. If
    // that throws too, jsonField catches it and the size is 0.
    info.bytes = jsonField(entry, "sizeBytes", [](const Json::Value& v) {
                     try {
                         return v.asInteger();
                     } catch (const Json::JsonError&) {
                         return static_cast<std::int64_t>(v.asReal());
                     }
                 }).value_or(0);
    if (const auto used = textMember(entry, "lastUsedAt")) info.used = IsoDate::parse(*used);
    // A missing or unreadable flag counts as not deletable, which keeps the runtime off the list.
    info.deletable = jsonField(entry, "deletable", [](const Json::Value& v) { return v.asBool(); }).value_or(false);
    return info;
}

// The search goes on behind the inserted text. Otherwise replacing "watch" with "watchOS" would
// find its own result again and not end. The searched text must not be empty.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// Reads "17.0.1" as 17, 0, 1 and skips pieces that are not pure digits, so "17.x.2" gives 17, 2.
// Pieces of 19 or more digits are skipped because stoll could overflow; 18 digits fit in 64 bits.
std::vector<std::int64_t> numbersOf(const std::string& version) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t dot = version.find('.', start);
        if (dot == std::string::npos) dot = version.size();
        const std::string piece = version.substr(start, dot - start);
        if (!piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos && piece.size() < 19)
            numbers.push_back(std::stoll(piece));
        start = dot + 1;
    }
    return numbers;
}

// Platform "iphonesimulator", version "17.0" and id "ABC" give "iOS 17.0 · ABC". The id must stay
// last for removeSimulatorRuntimes.
std::string runtimeLabel(const RuntimeInfo& info) {
    std::string name = replacedAll(info.platform, "simulator", "");
    name = replacedAll(name, "iphone", "iOS");
    name = replacedAll(name, "watch", "watchOS");
    name = replacedAll(name, "appletv", "tvOS");
    name = replacedAll(name, "xr", "visionOS");
    return name + " " + info.version + std::string(labelSeparator) + info.id;
}

}  // namespace

std::optional<std::string> textMember(const Json::Value& object, std::string_view key) {
    return jsonField(object, key, [](const Json::Value& v) { return v.asText(); });
}

// Accepts the document whole or not at all: one member that is not an object rejects it, so
// callers may treat the entries as objects.
std::optional<std::vector<std::pair<std::string, Json::Value>>> runtimeListMembers(std::string_view output) {
    try {
        const Json::Value document = Json::Value::parse(output, Json::Form::agent);
        if (!document.isObject()) return std::nullopt;
        auto members = document.members();
        for (const auto& member : members)
            if (!member.second.isObject()) return std::nullopt;
        return members;
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<RuntimeInfo>> parseRuntimeList(std::string_view output) {
    const auto members = runtimeListMembers(output);
    if (!members) return std::nullopt;
    std::vector<RuntimeInfo> runtimes;
    for (const auto& [key, entry] : *members)
        if (auto info = runtimeInfo(key, entry)) runtimes.push_back(std::move(*info));
    return runtimes;
}

// Collects the runtime keys that have at least one device. They are compared with a runtime's
// runtimeIdentifier, not with its id.
std::set<std::string> runtimesInUse(std::string_view output) {
    std::set<std::string> used;
    try {
        const Json::Value document = Json::Value::parse(output, Json::Form::agent);
        const auto devices = document.isObject() ? document.member("devices") : std::nullopt;
        if (!devices || !devices->isObject()) return {};
        for (const auto& [runtime, list] : devices->members()) {
            if (!list.isArray()) return {};
            if (!list.elements().empty()) used.insert(runtime);
        }
    } catch (const Json::JsonError&) {
        return {};
    }
    return used;
}

// Runtimes share a group when platform and trailing device model agree. An identifier ending in
// "-iPhone15-2" is kept apart from one without such an ending, so a build for one model is not
// judged against a general one. Groups stay in order of first appearance.
std::vector<std::vector<RuntimeInfo>> runtimeGroups(const std::vector<RuntimeInfo>& runtimes) {
    static const Text::Pattern model("-(iPhone|iPad|Watch|AppleTV|RealityDevice|Vision)[0-9]+-[0-9]+$");
    std::vector<std::string> keys;
    std::vector<std::vector<RuntimeInfo>> groups;
    for (const RuntimeInfo& info : runtimes) {
        const auto matches = model.matches(info.runtime);
        const std::string key = info.platform + "\n" + (matches.empty() ? std::string() : matches.front().text);
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            groups.push_back({info});
        } else {
            groups[static_cast<std::size_t>(found - keys.begin())].push_back(info);
        }
    }
    return groups;
}

std::vector<Runtime> oldRuntimes(const std::vector<RuntimeInfo>& runtimes, const std::set<std::string>& inUse,
                                 Date now) {
    std::vector<Runtime> offered;
    for (const auto& group : runtimeGroups(runtimes)) {
        // A lone runtime is the newest of its group, so there is nothing to offer.
        if (group.size() < 2) continue;
        const RuntimeInfo* newest = &group.front();
        for (const RuntimeInfo& info : group)
            if (versionPrecedes(numbersOf(newest->version), numbersOf(info.version))) newest = &info;
        // Stays null when no runtime in the group has a date of use; the test below allows for
        // that.
        const RuntimeInfo* lastUsed = nullptr;
        for (const RuntimeInfo& info : group)
            if (info.used && (!lastUsed || *info.used > *lastUsed->used)) lastUsed = &info;
        for (const RuntimeInfo& info : group) {
            if (info.id == newest->id || (lastUsed && info.id == lastUsed->id) || !info.deletable ||
                inUse.count(info.runtime))
                continue;
            // A use exactly 30 days ago still counts as recent. A runtime with no date of use
            // passes this test.
            if (info.used && now - *info.used <= recentUse) continue;
            offered.push_back({info.id, runtimeLabel(info), info.bytes});
        }
    }
    std::sort(offered.begin(), offered.end(), [](const Runtime& a, const Runtime& b) { return a.label < b.label; });
    return offered;
}

std::vector<Runtime> oldSimulatorRuntimes(Date now) {
    const std::string xcrun = simulatorTool();
    if (xcrun.empty()) return {};
    std::string output;
    if (runTool(xcrun, {"simctl", "runtime", "list", "-j"}, &output)) return {};
    const auto runtimes = parseRuntimeList(output);
    if (!runtimes) return {};
    std::string devices;
    const bool listed = !runTool(xcrun, {"simctl", "list", "devices", "-j"}, &devices);
    return oldRuntimes(*runtimes, listed ? runtimesInUse(devices) : std::set<std::string>{}, now);
}

// Handles each label on its own, so one failed deletion does not stop the rest. An empty result
// means that simctl reported success for all of them.
std::vector<std::string> removeSimulatorRuntimes(const std::vector<std::string>& labels) {
    std::vector<std::string> errors;
    const std::string xcrun = simulatorTool();
    for (const std::string& path : labels) {
        // Searching from the end finds the separator before the id even if the name contains one
        // too. Text without a separator is taken as the id itself.
        const std::size_t at = path.rfind(labelSeparator);
        const std::string id = at == std::string::npos ? path : path.substr(at + labelSeparator.size());
        if (xcrun.empty()) {
            errors.push_back("xcrun did not start");
            continue;
        }
        if (auto error = runTool(xcrun, {"simctl", "runtime", "delete", id})) errors.push_back(*error);
    }
    return errors;
}

}  // namespace Cleanup
