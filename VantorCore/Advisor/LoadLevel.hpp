#pragma once
// How loaded the machine is, from calm to critical. Levels compare by their rank.

#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string_view>

enum class LoadLevel {
    ok,          // "ok", rank 0
    busy,        // "busy", rank 1
    overloaded,  // "overloaded", rank 2
    critical,    // "critical", rank 3
};

// 0 for ok up to 3 for critical.
int rank(LoadLevel level);
std::string_view rawValue(LoadLevel level);
// Exactly one of the four raw texts (in lower case); anything else is absent.
std::optional<LoadLevel> loadLevel(std::string_view raw);

// Every comparison of levels goes by rank.
inline bool operator<(LoadLevel a, LoadLevel b) { return rank(a) < rank(b); }
inline bool operator<=(LoadLevel a, LoadLevel b) { return rank(a) <= rank(b); }
inline bool operator>(LoadLevel a, LoadLevel b) { return rank(a) > rank(b); }
inline bool operator>=(LoadLevel a, LoadLevel b) { return rank(a) >= rank(b); }

void jsonEncode(Json::Writer& w, const LoadLevel& level);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, LoadLevel& level);
