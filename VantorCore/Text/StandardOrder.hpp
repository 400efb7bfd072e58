#pragma once
// The orders in which names are listed to the owner: by the collation of the user's
// locale, ignoring case, with runs of digits compared by their value ("App 9" before
// "App 10"), or character by character ("App 10" before "App 9").

#include <string_view>

namespace Text {

// True when `a` comes before `b`. Texts that are not valid UTF-8 are compared with their
// bad bytes replaced. Safe to call from any thread.
bool standardLess(std::string_view a, std::string_view b);

// The same order with digits compared as characters: the locale's case-insensitive order.
bool caseInsensitiveLess(std::string_view a, std::string_view b);

}  // namespace Text
