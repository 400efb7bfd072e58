/*
 * Asks ICU for the host's zone on each call and answers "UTC" when no name comes back.
 */
#include "VantorCore/Quota/SystemZone.hpp"

#include <unicode/timezone.h>

#include <memory>

namespace SystemZone {

std::string identifier() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    std::string out;
    if (zone) zone->getID(id).toUTF8String(out);
    return out.empty() ? "UTC" : out;
}

}  // namespace SystemZone
