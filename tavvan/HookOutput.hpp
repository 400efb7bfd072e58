#pragma once
// The two shapes of the hook's answer line: advice added to the agent's context, and the
// refusal of one tool call. Compact JSON, keys sorted, "/" as it is, no line feed.

#include <string>
#include <string_view>

namespace Hook {

std::string adviceLine(std::string_view context, std::string_view event);
std::string refusalLine(std::string_view reason);

}  // namespace Hook
