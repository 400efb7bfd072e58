#include "TermCore/Screen/CharWidth.hpp"

#include <clocale>
#include <cwchar>
#include <locale.h>

namespace Term {

namespace {

locale_t utf8Locale() {
    // Made once and kept for the life of the process.
    static locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

WidthLocale::WidthLocale() : previous_(nullptr) {
    if (locale_t loc = utf8Locale()) previous_ = ::uselocale(loc);
}

WidthLocale::~WidthLocale() {
    if (previous_ != nullptr) ::uselocale(static_cast<locale_t>(previous_));
}

int charWidth(char32_t c) {
    if (c < 0x300) return 1;
    int w = ::wcwidth(static_cast<wchar_t>(c));
    if (w < 0) return 1;
    return w > 2 ? 2 : w;
}

}  // namespace Term
