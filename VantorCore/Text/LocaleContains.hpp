#pragma once
// Whether a text contains another as the user's locale sees it: letter case ignored,
// accents counted.

#include <string_view>

namespace Text {

// True when `part` occurs in `text` under the locale's collation at secondary strength.
// An empty part is contained in nothing. Safe to call from any thread.
bool localeContains(std::string_view text, std::string_view part);

}  // namespace Text
