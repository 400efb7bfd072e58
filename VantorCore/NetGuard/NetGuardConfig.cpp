/*
 * Keeps the guard's configuration up to date and carries it to and from JSON. current and merged
 * leave the object alone and return a changed copy, one with expired limits cleared, the other
 * with links added for new services. Writing and reading both go through NetGuardConfig::members,
 * so they share one set of keys.
 */
#include "VantorCore/NetGuard/NetGuardConfig.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace NetGuardConfigRules {
namespace {

// Words in a service's name that mark a paid link: phone tethering, mobile modems.
constexpr std::array<std::string_view, 9> meteredWords{"iphone", "ipad", "modem", "mobile", "lte", "4g", "5g", "huawei", "hilink"};

bool soundsMetered(const std::string& name) {
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(meteredWords.begin(), meteredWords.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Reads the members that are there and not null; the rest keep their defaults.
struct LenientReader {
    const Json::Value& object;
    template <class T> LenientReader& operator()(std::string_view key, T& out) {
        std::optional<Json::Value> m = object.member(key);
        // An explicit null counts like a missing member.
        if (m && !m->isNull()) Json::decode(*m, out);
        return *this;
    }
};

}  // namespace
}  // namespace NetGuardConfigRules

NetGuardConfig NetGuardConfig::current(Date date) const {
    NetGuardConfig copy = *this;
    // The limit itself is already over: a pause until 12:00 ends at 12:00. A pause without a limit
    // never expires here.
    if (copy.paused && copy.pausedUntil && *copy.pausedUntil <= date) {
        copy.paused = false;
        copy.pausedUntil.reset();
    }
    if (copy.pinned && copy.pinnedUntil && *copy.pinnedUntil <= date) {
        copy.pinned.reset();
        copy.pinnedUntil.reset();
    }
    return copy;
}

NetGuardConfig NetGuardConfig::merged(const std::vector<NetGuardService>& services) const {
    NetGuardConfig copy = *this;
    for (const NetGuardService& s : services) {
        // Searches the growing copy, so an id that occurs twice in services is added once. Links
        // already known keep their settings, and none is removed when its service is absent.
        bool known = std::any_of(copy.links.begin(), copy.links.end(), [&](const NetGuardLink& l) { return l.id == s.id; });
        if (!known) copy.links.push_back(NetGuardLink{s.id, true, NetGuardConfigRules::soundsMetered(s.name)});
    }
    return copy;
}

void jsonEncode(Json::Writer& w, const NetGuardConfig& config) {
    w.beginObject();
    Json::detail::FieldWriter fw{w};
    NetGuardConfig::members(fw, config);
    w.endObject();
}

void jsonDecode(const Json::Value& v, NetGuardConfig& config) {
    if (!v.isObject()) throw Json::JsonError("expected an object");
    // Starts from defaults so that members missing from the JSON do not keep the caller's earlier
    // values.
    config = NetGuardConfig{};
    NetGuardConfigRules::LenientReader reader{v};
    NetGuardConfig::members(reader, config);
}
