#pragma once
// Files of shell-style assignments, one `KEY=value` a line, such as /etc/os-release and
// /etc/machine-info: values bare or quoted in double quotes (backslash escapes the next
// character) or single quotes; lines starting with '#' are comments.

#include <optional>
#include <string>
#include <string_view>

namespace EnvironmentFile {

// A value as written after the '=': its quotes taken off and escapes resolved.
std::string unquoted(std::string_view value);

// The value of the last assignment of `key` in `text`, unquoted and made valid UTF-8;
// absent when no line assigns it.
std::optional<std::string> value(std::string_view text, std::string_view key);

}  // namespace EnvironmentFile
