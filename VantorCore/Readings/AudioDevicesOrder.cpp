#include "VantorCore/Readings/AudioDevices.hpp"

#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace AudioDevices {

namespace {

// The user's language with numbers compared by value; nothing when ICU has no collator.
std::unique_ptr<icu::Collator> numericCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !c) return nullptr;
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) return nullptr;
    return c;
}

}  // namespace

bool nameBefore(const std::string& a, const std::string& b) {
    // A collator is cheap to clone but costly to build; each thread keeps its own.
    thread_local const std::unique_ptr<icu::Collator> collator = numericCollator();
    if (!collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return a < b;
    return r == UCOL_LESS;
}

}  // namespace AudioDevices
