#pragma once
// The health score as the health button and its details say it.

#include "Tavrin_Kelvane/Queue/Tint.hpp"
#include "VantorCore/Readings/Health.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <string>
#include <vector>

namespace HealthTexts {

inline constexpr const char* buttonTooltip = "Что снижает здоровье Mac";

// Green from 85, yellow from 60, orange from 40, red below.
Tint tint(int score);

// "Здоровье N · замечаний: M".
std::string button(const Health& health);
// "Здоровье Mac: N из 100" in `language` (English "Mac health: N of 100").
std::string title(const Health& health, AppLanguage language);

// The line shown when nothing lowers the score, in `language`.
std::string allWell(AppLanguage language);

struct Line {
    std::string reason;  // in the application's language
    std::string points;  // "−N"
    bool operator==(const Line&) const = default;
};
std::vector<Line> lines(const Health& health, AppLanguage language);

}  // namespace HealthTexts
