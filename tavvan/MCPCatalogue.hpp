#pragma once
// The tools the local tool server offers agents: their names, the descriptions agents
// read to decide when to call them, their arguments and their hints. Tools whose work is
// not part of this build stay in the catalogue but are not listed.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace MCPCatalogue {

enum class ArgumentType { text, integer, flag, textList };

// What a tool announces about its effect.
enum class Hint { none, readOnly, destructive };

struct Argument {
    std::string name;
    ArgumentType type = ArgumentType::text;
    std::optional<std::string> description{};
    std::vector<std::string> choices{};  // empty: any value
    std::optional<std::int64_t> minimum{};
    std::optional<std::int64_t> maximum{};
    bool required = false;
};

struct Tool {
    std::string name;
    std::string description;
    std::vector<Argument> arguments{};
    Hint hint = Hint::none;
    bool built = false;  // listed by tools/list
};

// Every tool, in the order agents see them.
const std::vector<Tool>& allTools();

// The object tools/list gives for `tool`: name, description, input schema, annotations.
nlohmann::json toolObject(const Tool& tool);

// What tools/list answers: the objects of the built tools in catalogue order. Made on
// first use and the same array from then on.
const nlohmann::json& listedTools();

}  // namespace MCPCatalogue
