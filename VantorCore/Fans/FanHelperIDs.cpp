/*
 * Parses without exceptions, so the empty status of an ended link gives false, as does a version
 * written as a number.
 */
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <nlohmann/json.hpp>

bool FanHelperIDs::isCurrent(std::string_view status) {
    const nlohmann::json document = nlohmann::json::parse(status, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return false;
    auto found = document.find("version");
    return found != document.end() && found->is_string() && found->get<std::string>() == version;
}
