#include "Tavrin_Kelvane/Queue/HealthTexts.hpp"

namespace HealthTexts {

Tint tint(int score) {
    if (score >= 85) return Tint::green;
    if (score >= 60) return Tint::yellow;
    if (score >= 40) return Tint::orange;
    return Tint::red;
}

std::string button(const Health& health) {
    return "Здоровье " + std::to_string(health.score) + " · замечаний: " + std::to_string(health.deductions.size());
}

std::string title(const Health& health) { return "Здоровье Mac: " + std::to_string(health.score) + " из 100"; }

std::vector<Line> lines(const Health& health, AppLanguage language) {
    std::vector<Line> out;
    for (const Health::Deduction& d : health.deductions)
        out.push_back({Language::text(language, d.reason, d.reasonRu, d.reasonHe), "\u2212" + std::to_string(d.points)});
    return out;
}

}  // namespace HealthTexts
