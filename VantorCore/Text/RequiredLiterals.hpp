#pragma once
// Texts one of which every match of a regular expression (ICU syntax, no options) holds,
// read off the pattern itself: for a quick look at a line before the engine is asked.
// Only plain patterns are read: literal characters, ".", anchors, character classes,
// quantifiers and "|" between whole branches. Anything else (escapes, groups, inline
// options) gives no answer, and then every text must go to the engine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// One literal per top-level branch of `pattern` (UTF-8, each non-empty), or nothing when
// the pattern is not plain enough to tell or some branch holds no literal.
std::optional<std::vector<std::string>> requiredLiterals(std::string_view pattern);

// Whether `text` holds one of `literals` (byte for byte).
bool holdsAny(std::string_view text, const std::vector<std::string>& literals);

}  // namespace Text
