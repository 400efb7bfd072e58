#include "VantorCore/Text/StandardOrder.hpp"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>

namespace Text {

namespace {

// The user's locale; the POSIX locale (LANG unset or "C") orders by character codes,
// so names are then ordered by the language-neutral rules.
icu::Locale orderLocale() {
    const icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator(bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(orderLocale(), status));
    if (U_FAILURE(status) || !made) return nullptr;
    made->setStrength(icu::Collator::SECONDARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    return made;
}

// Made once; comparing through a collator that is not changed again is thread-safe.
const icu::Collator* standardCollator() {
    static const std::unique_ptr<icu::Collator> collator = makeCollator(true);
    return collator.get();
}

const icu::Collator* caseInsensitiveCollator() {
    static const std::unique_ptr<icu::Collator> collator = makeCollator(false);
    return collator.get();
}

bool less(const icu::Collator* collator, std::string_view a, std::string_view b) {
    if (collator == nullptr) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                         icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                         status);
    if (U_FAILURE(status)) return a < b;
    return order == UCOL_LESS;
}

}  // namespace

bool standardLess(std::string_view a, std::string_view b) { return less(standardCollator(), a, b); }

bool caseInsensitiveLess(std::string_view a, std::string_view b) { return less(caseInsensitiveCollator(), a, b); }

}  // namespace Text
