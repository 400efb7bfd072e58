#include "Tavrin_Kelvane/Uninstall/NameSearch.hpp"

#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace nameSearch {
namespace {

// The default locale's collation rules; the language-neutral ones for POSIX, whose
// order by character codes makes case a primary difference. None when ICU has none.
std::unique_ptr<icu::RuleBasedCollator> collator() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(made.get());
    if (!rules) return nullptr;
    made.release();
    return std::unique_ptr<icu::RuleBasedCollator>(rules);
}

// Primary and secondary weights of a collation element (its tertiary byte, which holds
// case, dropped).
constexpr std::uint32_t secondaryMask = 0xFFFFFF00u;
// An element with no primary weight belongs to the letter before it (an accent).
bool isAccent(std::uint32_t element) { return (element >> 16) == 0; }

}  // namespace
}  // namespace nameSearch

using namespace nameSearch;

struct NameSearch::Rules {
    std::unique_ptr<icu::RuleBasedCollator> collator;
};

NameSearch::NameSearch(const std::vector<std::string>& names) : rules_(std::make_unique<Rules>(Rules{collator()})) {
    names_.reserve(names.size());
    for (const std::string& name : names) names_.push_back(elementsOf(name));
}

NameSearch::~NameSearch() = default;
NameSearch::NameSearch(NameSearch&&) noexcept = default;
NameSearch& NameSearch::operator=(NameSearch&&) noexcept = default;

NameSearch::Elements NameSearch::elementsOf(std::string_view text) const {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    Elements elements;
    if (!rules_->collator) {
        // Without collation rules: the characters themselves, case folded.
        const icu::UnicodeString folded = icu::UnicodeString(unicode).foldCase();
        for (int32_t i = 0; i < folded.length(); ++i) elements.push_back(static_cast<std::uint32_t>(folded[i]) << 16);
        return elements;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::CollationElementIterator> it(rules_->collator->createCollationElementIterator(unicode));
    for (int32_t e = it->next(status); U_SUCCESS(status) && e != icu::CollationElementIterator::NULLORDER;
         e = it->next(status)) {
        const std::uint32_t key = static_cast<std::uint32_t>(e) & secondaryMask;
        if (key != 0) elements.push_back(key);  // ignorable at this strength
    }
    return elements;
}

bool NameSearch::holds(const Elements& name, const Elements& part) {
    if (part.empty() || part.size() > name.size()) return false;
    for (std::size_t i = 0; i + part.size() <= name.size(); ++i) {
        if (name[i] != part[0] || !std::equal(part.begin(), part.end(), name.begin() + static_cast<std::ptrdiff_t>(i)))
            continue;
        // A match that stops before the accents of its last letter is another letter.
        const std::size_t end = i + part.size();
        if (end < name.size() && isAccent(name[end])) continue;
        return true;
    }
    return false;
}

bool NameSearch::contains(std::size_t index, std::string_view part) const {
    if (index >= names_.size() || part.empty()) return false;
    return holds(names_[index], elementsOf(part));
}

std::vector<std::size_t> NameSearch::matching(std::string_view part) const {
    std::vector<std::size_t> out;
    if (part.empty()) return out;
    const Elements wanted = elementsOf(part);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (holds(names_[i], wanted)) out.push_back(i);
    return out;
}
