#pragma once
// The move window's texts in the owner's language. Every text is written in Russian and
// looked up by that Russian text: English and Hebrew have a row for each; a text without
// a row, or the Russian language, shows as written. Texts with a value hold "%@" where it
// goes.

#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace MoveStrings {

// The text for `russian` in `language`; Hebrew is marked right to left.
std::string localized(std::string_view russian, AppLanguage language);

// The same with the first "%@" replaced by `value`.
std::string localized(std::string_view russian, std::string_view value, AppLanguage language);

}  // namespace MoveStrings
