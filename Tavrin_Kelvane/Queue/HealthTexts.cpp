/*
 * Maps a health score to a tint and a Health to its texts. The button's text is always Russian,
 * while title, lines and allWell follow the language passed in.
 */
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

std::string title(const Health& health, AppLanguage language) {
    const std::string score = std::to_string(health.score);
    // The Hebrew text isolates the score as left to right inside the right-to-left sentence.
    return Language::text(language, "Mac health: " + score + " of 100", "Здоровье Mac: " + score + " из 100",
                          "בריאות ה-Mac: \u2066" + score + "\u2069 מתוך 100");
}

std::string allWell(AppLanguage language) { return Language::text(language, "All is well", "Всё в порядке", "הכול תקין"); }

std::vector<Line> lines(const Health& health, AppLanguage language) {
    std::vector<Line> out;
    // Keeps the order of the deductions. The points get a true minus sign, U+2212, so 5 becomes
    // "−5".
    for (const Health::Deduction& d : health.deductions)
        out.push_back({Language::text(language, d.reason, d.reasonRu, d.reasonHe), "\u2212" + std::to_string(d.points)});
    return out;
}

}  // namespace HealthTexts
