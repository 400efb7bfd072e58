/*
 * Merges a changed record into its stored JSON object, comparing member by member as text. The
 * encoding made on reading and the updated one each become a map from key to text, and the keys
 * whose text is new or different form the changed set. The output holds the untouched stored
 * members first, in stored order, then the changed ones sorted by key.
 */
#include "VantorCore/Store/ChangedMembers.hpp"

#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <map>
#include <utility>
#include <vector>

namespace VantorStore {

namespace {

using Members = std::vector<std::pair<std::string, Json::Value>>;

std::optional<Members> membersOf(std::string_view text, Json::Form form) {
    try {
        const Json::Value value = Json::Value::parse(text, form);
        if (!value.isObject()) return std::nullopt;
        return value.members();
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

// Each member's value as text, for telling whether two encodings of it differ.
std::map<std::string, std::string> textsOf(const Members& members, Json::Form form) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : members) {
        Json::Writer w(form);
        value.writeTo(w);
        // A value the writer gives no text for is compared as empty text.
        texts[key] = w.finish().value_or("");
    }
    return texts;
}

}  // namespace

std::optional<std::string> withChangedMembers(std::string_view stored, const std::optional<std::string>& asRead,
                                              std::string_view updated, Json::Form form) {
    const std::optional<Members> kept = membersOf(stored, form);
    const std::optional<Members> now = membersOf(updated, form);
    if (!kept || !now) return std::nullopt;
    // Without an earlier encoding the map is empty, so each member of `updated` counts as changed
    // and none of `stored` is dropped.
    const std::map<std::string, std::string> before = asRead ? textsOf(membersOf(*asRead, form).value_or(Members{}), form)
                                                             : std::map<std::string, std::string>{};
    const std::map<std::string, std::string> after = textsOf(*now, form);
    std::map<std::string, const Json::Value*> changed;
    for (const auto& [key, value] : *now) {
        const auto was = before.find(key);
        if (was == before.end() || was->second != after.at(key)) changed[key] = &value;
    }

    Json::Writer w(form);
    w.beginObject();
    for (const auto& [key, value] : *kept) {
        if (changed.contains(key)) continue;  // written below
        // With stored {a:1, b:2, x:9}, read as {a:1, b:2} and updated to {a:5}, b is dropped here,
        // x stays and the result is {x:9, a:5}.
        if (before.contains(key) && !after.contains(key)) continue;  // the record left it out
        w.key(key);
        value.writeTo(w);
    }
    for (const auto& [key, value] : changed) {
        w.key(key);
        value->writeTo(w);
    }
    w.endObject();
    return w.finish();
}

}  // namespace VantorStore
