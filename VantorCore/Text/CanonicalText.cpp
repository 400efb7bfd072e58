/*
 * Compares and orders texts by their NFC forms through ICU, so "e" followed by U+0301 equals the
 * single U+00E9. Where a text is not valid UTF-8 or ICU fails, plain bytes decide.
 */
#include "VantorCore/Text/CanonicalText.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace Text {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (!Utf8::isValid(a) || !Utf8::isValid(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // The bytes are known to differ by now, so without a normalizer the answer is false.
    if (U_FAILURE(status) || nfc == nullptr) return false;
    const icu::UnicodeString x = nfc->normalize(fromUtf8(a), status);
    const icu::UnicodeString y = nfc->normalize(fromUtf8(b), status);
    // ICU calls do nothing once status holds a failure, so one test covers both normalizations.
    return U_SUCCESS(status) && x == y;
}

bool canonicallyLess(std::string_view a, std::string_view b) {
    // One invalid text is enough to compare the pair by bytes.
    if (!Utf8::isValid(a) || !Utf8::isValid(b)) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return a < b;
    std::string x, y;
    nfc->normalize(fromUtf8(a), status).toUTF8String(x);
    nfc->normalize(fromUtf8(b), status).toUTF8String(y);
    // UTF-8 bytes sort as their code points do.
    return U_SUCCESS(status) ? x < y : a < b;
}

}  // namespace Text
