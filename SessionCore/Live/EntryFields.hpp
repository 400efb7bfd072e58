#pragma once
// Reading the members of a transcript line the way both transcript readers do: a member of
// another type than the one asked for counts as missing.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace EntryFields {

inline const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline const std::string* text(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

inline bool isTrue(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

inline const nlohmann::json* object(const nlohmann::json& parent, std::string_view key) {
    const nlohmann::json* value = member(parent, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

inline const nlohmann::json* array(const nlohmann::json& parent, std::string_view key) {
    const nlohmann::json* value = member(parent, key);
    return value != nullptr && value->is_array() ? value : nullptr;
}

// A whole number that fits 64 bits; a fraction or a boolean is not one.
inline std::optional<std::int64_t> integer(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

inline bool hasText(const nlohmann::json& object, std::string_view key, std::string_view wanted) {
    const std::string* value = text(object, key);
    return value != nullptr && *value == wanted;
}

// "message" "content" of a line when it is a list; nullptr otherwise.
inline const nlohmann::json* contentList(const nlohmann::json& entry) {
    const nlohmann::json* message = object(entry, "message");
    return message == nullptr ? nullptr : array(*message, "content");
}

}  // namespace EntryFields
