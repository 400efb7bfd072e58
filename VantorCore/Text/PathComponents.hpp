#pragma once
// The components of a "/"-separated path, for rules that look at path text alone.

#include <string_view>
#include <vector>

namespace Text {

// The components between "/" in order; empty ones (from a leading, trailing or doubled
// "/") are kept only with `keepEmpty`. The views point into `path`.
std::vector<std::string_view> pathComponents(std::string_view path, bool keepEmpty = false);

}  // namespace Text
