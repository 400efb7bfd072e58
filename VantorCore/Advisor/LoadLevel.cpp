/*
 * Maps each load level to its raw text and rank through one small table, which the lookups in both
 * directions and the JSON coding share.
 */
#include "VantorCore/Advisor/LoadLevel.hpp"

#include <utility>

namespace {

struct Entry {
    LoadLevel level;
    std::string_view raw;
    int rank;
};

constexpr Entry levels[] = {
    {LoadLevel::ok, "ok", 0},
    {LoadLevel::busy, "busy", 1},
    {LoadLevel::overloaded, "overloaded", 2},
    {LoadLevel::critical, "critical", 3},
};

}  // namespace

int rank(LoadLevel level) {
    for (const Entry& e : levels) {
        if (e.level == level) return e.rank;
    }
    // Reached only for a value outside the enum, which then ranks as ok, in line with the fallback
    // of rawValue.
    return 0;
}

std::string_view rawValue(LoadLevel level) {
    for (const Entry& e : levels) {
        if (e.level == level) return e.raw;
    }
    return "ok";
}

std::optional<LoadLevel> loadLevel(std::string_view raw) {
    for (const Entry& e : levels) {
        if (e.raw == raw) return e.level;
    }
    return std::nullopt;
}

void jsonEncode(Json::Writer& w, const LoadLevel& level) { w.text(rawValue(level)); }

void jsonDecode(const Json::Value& v, LoadLevel& level) {
    auto parsed = loadLevel(v.asText());
    // Thrown before the assignment, so on bad text the target keeps its old value.
    if (!parsed) throw Json::JsonError("unknown load level");
    level = *parsed;
}
