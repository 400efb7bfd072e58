// The network-trail tool: where the calling agent's own session went on the network.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/NetTrail/NetTrailAnswer.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace MCPTools {

Result networkTrail(const Arguments& arguments) {
    std::optional<std::string> date;
    // Any value but a text counts as no date.
    if (auto found = arguments.find("date"); found != arguments.end() && found->is_string())
        date = found->get<std::string>();
    return {NetTrailAnswer::networkTrailAnswer(date, static_cast<std::int32_t>(::getpid())), false};
}

}  // namespace MCPTools
