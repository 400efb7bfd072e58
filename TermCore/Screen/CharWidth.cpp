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

namespace {

int localeWidth(char32_t c) {
    int w = ::wcwidth(static_cast<wchar_t>(c));
    if (w < 0) return 1;
    return w > 2 ? 2 : w;
}

// The widths of the Basic Multilingual Plane, two bits a character, asked of the locale
// once: most text never leaves it, and a table look-up is far quicker than wcwidth.
class PlaneWidths {
public:
    PlaneWidths() {
        WidthLocale widths;
        for (char32_t c = 0; c < 0x10000; ++c)
            packed_[c >> 2] = static_cast<unsigned char>(packed_[c >> 2] | localeWidth(c) << ((c & 3) * 2));
    }
    int operator()(char32_t c) const { return (packed_[c >> 2] >> ((c & 3) * 2)) & 3; }

private:
    unsigned char packed_[0x10000 / 4] = {};
};

}  // namespace

int charWidth(char32_t c) {
    if (c < 0x300) return 1;
    if (c < 0x10000) {
        static const PlaneWidths plane;
        return plane(c);
    }
    return localeWidth(c);
}

}  // namespace Term
