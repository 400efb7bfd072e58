#include "VantorCore/Text/Lowered.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace Text {

std::string lowered(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

}  // namespace Text
