/*
 * Writes profiles and triggers as JSON, reads them back, and decides whether a trigger holds.
 * Decoding throws JsonError on a missing member, an unknown section word, a malformed id or a
 * condition that doesn't name exactly one case. A condition is written as an object whose single
 * key is the case name, tied to the variant by its position in caseNames. Profiles and triggers
 * are read into a local value and assigned last, so a failed decode leaves the target as it was.
 */
#include "VantorCore/Companion/MenuBarProfiles.hpp"

#include "Platform/Random.hpp"

#include <array>
#include <cctype>

namespace MenuBarLayout {

void jsonEncode(Json::Writer& w, const Section& section) { w.text(sectionWord(section)); }

void jsonDecode(const Json::Value& v, Section& section) {
    const std::string word = v.asText();
    const std::optional<Section> found = sectionNamed(word);
    if (!found) throw Json::JsonError("unknown section \"" + word + "\"");
    section = *found;
}

}  // namespace MenuBarLayout

namespace {

using Trigger = MenuBarTrigger;

// The order must match the alternatives of Condition: encoding indexes this with
// condition.index(), and the switch in jsonDecodeCondition goes by the same numbers.
constexpr std::array<const char*, 7> caseNames = {"batteryBelow",    "onBattery",         "offline", "appRunning",
                                                  "externalDisplay", "noExternalDisplay", "hours"};

// A UUID's text in upper case; throws when the text is not one.
std::string uuidText(const Json::Value& v) {
    std::string text = v.asText();
    bool valid = text.size() == 36;
    // Dashes belong at 8, 13, 18 and 23 and hex digits elsewhere; the loop ends after the first
    // wrong character. The casts keep negative char values out of isxdigit and toupper, where they
    // are undefined.
    for (std::size_t i = 0; valid && i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        valid = dash ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    // Quotes the value afresh, as text may be partly upper-cased by now.
    if (!valid) throw Json::JsonError("\"" + v.asText() + "\" is not a UUID");
    return text;
}

Json::Value required(const Json::Value& object, std::string_view key) {
    std::optional<Json::Value> member = object.member(key);
    if (!member) throw Json::JsonError("missing member \"" + std::string(key) + "\"");
    return *member;
}

}  // namespace

MenuBarProfile MenuBarProfile::make(std::string name, MenuBarLayout::Layout sections) {
    return {Random::uuid(), std::move(name), std::move(sections)};
}

MenuBarTrigger MenuBarTrigger::make(Condition condition) { return {Random::uuid(), std::move(condition), true}; }

bool MenuBarTrigger::holds(const Context& c) const {
    if (!enabled) return false;
    // One overload per alternative; a new condition without one doesn't compile.
    struct Rule {
        const Context& c;
        // No battery reading means false. With a threshold of 20, a reading of 19 holds and 20
        // doesn't.
        bool operator()(const BatteryBelow& b) const { return c.battery && *c.battery < b.threshold; }
        bool operator()(const OnBattery&) const { return c.onBattery; }
        bool operator()(const Offline&) const { return !c.online; }
        bool operator()(const AppRunning& a) const { return c.running.contains(a.bundleID); }
        bool operator()(const ExternalDisplay&) const { return c.externalDisplays > 0; }
        bool operator()(const NoExternalDisplay&) const { return c.externalDisplays == 0; }
        bool operator()(const Hours& h) const {
            // From 22 to 6 takes the second form and holds at 23 and at 3 but not at 6. Equal
            // bounds take the first form and hold at no hour.
            return h.to >= h.from ? h.from <= c.hour && c.hour < h.to : c.hour >= h.from || c.hour < h.to;
        }
    };
    return std::visit(Rule{c}, condition);
}

void jsonEncodeCondition(Json::Writer& w, const MenuBarTrigger::Condition& condition) {
    // A threshold of 20 gives {"batteryBelow": {"_0": 20}}. Cases without values still get an
    // empty object, as in {"offline": {}}, because the decoder requires one.
    w.beginObject();
    w.key(caseNames[condition.index()]);
    w.beginObject();
    if (const auto* b = std::get_if<Trigger::BatteryBelow>(&condition)) {
        w.key("_0"), w.integer(b->threshold);
    } else if (const auto* a = std::get_if<Trigger::AppRunning>(&condition)) {
        w.key("bundleID"), w.text(a->bundleID);
        w.key("name"), w.text(a->name);
    } else if (const auto* h = std::get_if<Trigger::Hours>(&condition)) {
        w.key("from"), w.integer(h->from);
        w.key("to"), w.integer(h->to);
    }
    w.endObject();
    w.endObject();
}

MenuBarTrigger::Condition jsonDecodeCondition(const Json::Value& v) {
    std::size_t found = caseNames.size();
    std::optional<Json::Value> payload;
    int cases = 0;
    // Keys that name no case are ignored, while two case names, or none, lead to the error below.
    for (const auto& [key, value] : v.members()) {
        for (std::size_t i = 0; i < caseNames.size(); ++i) {
            if (key == caseNames[i]) {
                ++cases;
                found = i;
                payload = value;
            }
        }
    }
    if (cases != 1) throw Json::JsonError("Invalid number of keys found, expected one.");
    // The payload is present here, since exactly one case was found.
    if (!payload->isObject()) throw Json::JsonError(std::string(caseNames[found]) + " is not an object");
    switch (found) {
    case 0: return Trigger::BatteryBelow{required(*payload, "_0").asInteger()};
    case 1: return Trigger::OnBattery{};
    case 2: return Trigger::Offline{};
    case 3: return Trigger::AppRunning{required(*payload, "bundleID").asText(), required(*payload, "name").asText()};
    case 4: return Trigger::ExternalDisplay{};
    case 5: return Trigger::NoExternalDisplay{};
    // Only index 6 gets here, as the count check rules out the initial value of found.
    default: return Trigger::Hours{required(*payload, "from").asInteger(), required(*payload, "to").asInteger()};
    }
}

void jsonEncode(Json::Writer& w, const MenuBarProfile& profile) {
    w.beginObject();
    w.key("id"), w.text(profile.id);
    w.key("name"), w.text(profile.name);
    w.key("sections"), Json::encode(w, profile.sections);
    w.endObject();
}

void jsonDecode(const Json::Value& v, MenuBarProfile& profile) {
    MenuBarProfile read;
    // An id stored in lower case comes back in upper case.
    read.id = uuidText(required(v, "id"));
    read.name = required(v, "name").asText();
    Json::decode(required(v, "sections"), read.sections);
    profile = std::move(read);
}

void jsonEncode(Json::Writer& w, const MenuBarTrigger& trigger) {
    w.beginObject();
    w.key("id"), w.text(trigger.id);
    w.key("condition"), jsonEncodeCondition(w, trigger.condition);
    w.key("enabled"), w.boolean(trigger.enabled);
    w.endObject();
}

void jsonDecode(const Json::Value& v, MenuBarTrigger& trigger) {
    MenuBarTrigger read;
    read.id = uuidText(required(v, "id"));
    read.condition = jsonDecodeCondition(required(v, "condition"));
    read.enabled = required(v, "enabled").asBool();
    trigger = std::move(read);
}
