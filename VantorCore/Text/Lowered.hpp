#pragma once
// Texts in lower case for comparisons that ignore letter case.

#include <string>

namespace Text {

// `text` in lower case by the root locale's rules (all scripts, not only ASCII).
std::string lowered(const std::string& text);

}  // namespace Text
