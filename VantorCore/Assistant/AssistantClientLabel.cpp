/*
 * The search runs on a lowered copy, so a matching name is returned in its own spelling.
 */
#include "VantorCore/Assistant/AssistantClientLabel.hpp"

#include "VantorCore/Text/Lowered.hpp"

std::string assistantClientLabel(const std::string& client) {
    if (client.empty()) return "Claude";
    if (Text::lowered(client).find("claude") != std::string::npos) return client;
    return "Claude (" + client + ")";
}
