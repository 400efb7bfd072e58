#pragma once
// The pieces of a "/"-separated path, for rules that look at path text alone.

#include <string_view>
#include <vector>

namespace Text {

// The pieces between "/" in order; empty pieces (from a leading, trailing or doubled
// "/") are kept only with `keepEmpty`. The views point into `path`.
std::vector<std::string_view> pathPieces(std::string_view path, bool keepEmpty = false);

}  // namespace Text
