#pragma once
// The hook an assistant runs at session start, at every prompt and before every tool
// call: load warnings and queue advice for the agent's context, the refusal of commands
// that would stop the simulator service, and the simulator gate for simulator tools.

#include <optional>
#include <string>

namespace Hook {

struct Input;

// The simulator service is shared by every session; only the owner restarts it.
extern const char* const serviceRefusal;

// The answer line for one event, without its line feed; none when the hook says nothing.
std::optional<std::string> respond(const Input& input);

// Reads one event from standard input, prints the answer and ends the process with
// status 0, whatever happened. Nothing is ever written on standard error, and input past
// the hook's bounds (see HookInput.hpp) gets no answer.
[[noreturn]] void runHook();

}  // namespace Hook
