#include "tavvan/MCPWire.hpp"

#include <nlohmann/json.hpp>

namespace MCPWire {

std::string line(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace MCPWire
