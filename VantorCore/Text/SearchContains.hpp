#pragma once
// Whether one text holds another as a reader would look for it: ICU's string search in
// the current locale at secondary strength, so letter case is ignored while accents still count.

#include <string_view>

namespace Text {

// True when `text` holds `part` (UTF-8 both); an empty `part` is never found.
bool searchContains(std::string_view text, std::string_view part);

}  // namespace Text
