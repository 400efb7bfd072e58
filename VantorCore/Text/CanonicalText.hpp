#pragma once
// Equality of texts as Unicode sees them: a composed and a decomposed accented letter
// are the same text.

#include <string>
#include <string_view>

namespace Text {

// True for equal bytes, else when both texts are equal in normal form C. Texts that are
// not valid UTF-8 are equal only byte for byte. Safe to call from any thread.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Order by the code points of the texts' normal forms C, without a locale's collation.
// Texts that are not valid UTF-8 are ordered by their bytes. Safe from any thread.
bool canonicallyLess(std::string_view a, std::string_view b);

}  // namespace Text
