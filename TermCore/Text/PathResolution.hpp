#pragma once
// Turns a clicked piece of terminal text, such as a compiler's "file:line:column", into
// the path of an existing file.

#include <optional>
#include <string>
#include <string_view>

namespace TerminalText {

// The path the text names, when a file or directory exists there: a leading "~" is the
// home folder ($HOME), a trailing ":line", ":line:column" and a final ":" are dropped,
// a relative path is taken inside `cwd` when one is given, and "." and ".." components,
// doubled and trailing "/" are resolved in the text alone (links are not followed).
std::optional<std::string> resolvePath(std::string_view text, const std::optional<std::string>& cwd);

// The path with "." and ".." components and empty ones resolved lexically; ".." above
// the root of an absolute path stays at the root, above a relative path it is kept.
std::string standardizedPath(std::string_view path);

}  // namespace TerminalText
