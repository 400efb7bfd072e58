#include "VantorCore/Text/LocaleContains.hpp"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>

namespace Text {

bool localeContains(std::string_view text, std::string_view part) {
    if (part.empty() || text.empty()) return false;
    const icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString needle = icu::UnicodeString::fromUTF8(icu::StringPiece(part.data(), static_cast<int32_t>(part.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale orders by character codes, where case is a primary difference:
    // the language-neutral rules stand in for it.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || rules == nullptr) return haystack.indexOf(needle) >= 0;
    rules->setStrength(icu::Collator::SECONDARY);
    icu::StringSearch search(needle, haystack, rules, nullptr, status);
    if (U_FAILURE(status)) return haystack.indexOf(needle) >= 0;
    const int32_t found = search.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

}  // namespace Text
