#pragma once
// The five kinds of process the whole system tells apart.

#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string_view>

enum class ProcessCategory {
    aiAgent,   // "ai_agent": an AI agent or an AI application itself
    aiInfra,   // "ai_infra": a supporting process an agent runs, such as an MCP server
    aiTask,    // "ai_task": work an agent started, or a job run here for a paired machine
    userApp,   // "user_app": the owner's applications and other processes
    system,    // "system": the operating system's or another user's process
};

std::string_view rawValue(ProcessCategory category);
// Exactly the five raw values; anything else is absent.
std::optional<ProcessCategory> processCategory(std::string_view raw);

void jsonEncode(Json::Writer& w, const ProcessCategory& category);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, ProcessCategory& category);
