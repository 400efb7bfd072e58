/*
 * Turns process categories into their fixed texts and back through one table, so encoding and
 * decoding cannot disagree on a spelling.
 */
#include "VantorCore/Readings/ProcessCategory.hpp"

#include "VantorCore/Text/RawNames.hpp"

namespace {

// A new category needs a row here, since both directions search this table.
constexpr std::pair<ProcessCategory, std::string_view> categoryNames[] = {
    {ProcessCategory::aiAgent, "ai_agent"}, {ProcessCategory::aiInfra, "ai_infra"},
    {ProcessCategory::aiTask, "ai_task"},   {ProcessCategory::userApp, "user_app"},
    {ProcessCategory::system, "system"},
};

}  // namespace

std::string_view rawValue(ProcessCategory category) { return RawNames::nameOf(categoryNames, category); }

std::optional<ProcessCategory> processCategory(std::string_view raw) { return RawNames::valueOf(categoryNames, raw); }

void jsonEncode(Json::Writer& w, const ProcessCategory& category) { w.text(rawValue(category)); }

// The target is assigned only after the lookup succeeds, so a throw leaves it unchanged.
void jsonDecode(const Json::Value& v, ProcessCategory& category) {
    auto parsed = processCategory(v.asText());
    if (!parsed) throw Json::JsonError("unknown process category");
    category = *parsed;
}
