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

// Made once; comparing through a collator that is not changed again is thread-safe.
const icu::Collator* standardCollator() {
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(orderLocale(), status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

}  // namespace

bool standardLess(std::string_view a, std::string_view b) {
    const icu::Collator* collator = standardCollator();
    if (collator == nullptr) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                         icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                         status);
    if (U_FAILURE(status)) return a < b;
    return order == UCOL_LESS;
}

}  // namespace Text
