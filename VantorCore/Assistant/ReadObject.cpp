/*
 * Turns a file into a JSON object and an object back into file text, so callers start from an
 * object whatever the file held.
 */
#include "VantorCore/Assistant/AssistantFiles.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/BoundedParse.hpp"

namespace Integration {

nlohmann::json readObject(const std::filesystem::path& file) {
    std::optional<std::string> text = Files::read(file);
    if (!text) return nlohmann::json::object();
    nlohmann::json parsed = Json::parsedOrDiscarded(*text);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

// Invalid UTF-8 becomes the replacement character; dump would otherwise throw.
std::string serialised(const nlohmann::json& object) {
    return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace Integration
