/*
 * Reads the number directly before the first "%" as a rounded whole number. It walks back from the
 * sign over digits and dots, then accepts the piece only if it is plain ASCII.
 */
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/QuotaText.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <unicode/uchar.h>

namespace {

bool isNumberCharacter(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::optional<std::int64_t> AIQuota::percent(std::string_view text) {
    const std::size_t sign = text.find('%');
    if (sign == std::string_view::npos) return std::nullopt;
    std::size_t start = sign;
    while (start > 0) {
        // Steps back over at most three continuation bytes to the start of a UTF-8 character.
        std::size_t begin = start - 1;
        while (begin > 0 && start - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
        const char32_t c = Utf8::decodeFirst(text.substr(begin, start - begin)).value;
        if (c != U'.' && !isNumberCharacter(c)) break;
        start = begin;
    }
    const std::string_view number = text.substr(start, sign - start);
    // Other number characters were gathered above so that they are refused here: a one-half sign
    // before "5%" gives nothing, not 5.
    if (number.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
    const std::optional<double> value = QuotaText::decimal(number);
    if (!value) return std::nullopt;
    return QuotaText::rounded(*value);
}
