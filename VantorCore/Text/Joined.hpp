#pragma once
// Words put together into one text.

#include <string>
#include <string_view>
#include <vector>

namespace Text {

// The words with `separator` between each two.
std::string joined(const std::vector<std::string>& words, std::string_view separator);

}  // namespace Text
