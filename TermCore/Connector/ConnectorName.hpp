#pragma once
// The name the assistant sees this machine by, and the record of every tool call: the
// grant's counters and one line of the action log with secrets masked.

#include "Platform/Clock.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace ClaudeRemote {

// The owner's name from the settings when it cleans to something, else the tidied name of
// this machine.
std::string connectorName();
// One line: line breaks as spaces, no brackets, trimmed, at most 24 characters.
std::optional<std::string> cleanName(const std::string& name);
// A machine name without its owner's possessive, a family word before a model word, and a
// number in parentheses; "Mac" when nothing is left.
std::string tidyMacName(const std::string& name);

// `text` with values of tokens, passwords and keys, bearer tokens, long hexadecimal and
// base64-like strings, and the secrets of command lines (HTTP Basic credentials, -p, curl's
// -u/--user, passwords in URLs) masked.
std::string redact(const std::string& text);

// Records the call on the grant and appends a redacted line (at most 160 characters) to
// the action log, as "remote_call" when the tool changes something, else "remote_read".
void logCall(const std::string& grant, const std::string& tool, const std::string& detail, bool changes);

// Whether `tool` counts as changing something.
bool changesSomething(const std::string& tool);

// `bytes` random bytes as lower-case hexadecimal.
std::string randomHex(std::size_t bytes);

}  // namespace ClaudeRemote
