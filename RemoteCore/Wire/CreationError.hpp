#pragma once
// The error texts that answer a request to create or open a terminal, of the session
// host or of the terminal multiplexer.

#include <string_view>

namespace CreationError {

inline constexpr std::string_view prefix = "create: ";
inline constexpr std::string_view hostNotConnected = "create: the terminal host is not connected";

// True when `error` answers a create or open request: a "create: " or "quillo: " text,
// the multiplexer's "no such quillo terminal", or an end that knows neither of the
// multiplexer's open and new ops. Errors of ending a multiplexer terminal do not count.
bool isCreationError(std::string_view error);

}  // namespace CreationError
