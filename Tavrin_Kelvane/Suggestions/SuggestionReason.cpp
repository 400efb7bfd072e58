/*
 * Puts the overload's length and its reasons into one sentence for the owner.
 */
#include "Tavrin_Kelvane/Suggestions/SuggestionReason.hpp"

#include "VantorCore/Text/Joined.hpp"

#include <cmath>

std::string suggestionReason(double overloadedSeconds, const Assessment& assessment, AppLanguage language) {
    const std::vector<std::string> reasons = Language::lines(
        language, assessment.reasonsEn.value_or(assessment.reasons), assessment.reasonsRu, assessment.reasonsHe);
    // Negative, infinite and NaN times become 0, as the last two have no defined integer
    // conversion; 42.9 gives 42.
    const double whole = std::isfinite(overloadedSeconds) ? std::trunc(std::max(overloadedSeconds, 0.0)) : 0.0;
    return "Мак перегружен уже " + std::to_string(static_cast<long long>(whole)) + " с: " + Text::joined(reasons, ", ") +
           ".";
}
