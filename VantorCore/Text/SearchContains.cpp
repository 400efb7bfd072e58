#include "VantorCore/Text/SearchContains.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include <memory>

namespace Text {

bool searchContains(std::string_view text, std::string_view part) {
    if (part.empty() || text.empty()) return false;
    const icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString needle = icu::UnicodeString::fromUTF8(icu::StringPiece(part.data(), static_cast<int32_t>(part.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The C locale's collation orders capitals apart from small letters: the root one stands in.
    const icu::Locale& locale = icu::Locale::getDefault();
    const bool posix = std::string_view(locale.getName()) == "en_US_POSIX";
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale, status));
    auto* rules = U_SUCCESS(status) ? dynamic_cast<icu::RuleBasedCollator*>(collator.get()) : nullptr;
    if (rules) {
        rules->setStrength(icu::Collator::SECONDARY);
        icu::StringSearch search(needle, haystack, rules, nullptr, status);
        if (U_SUCCESS(status)) {
            const int32_t at = search.first(status);
            return U_SUCCESS(status) && at != USEARCH_DONE;
        }
    }
    // Without a collator of the locale, letter case alone is folded.
    icu::UnicodeString a = haystack, b = needle;
    return a.foldCase().indexOf(b.foldCase()) >= 0;
}

}  // namespace Text
