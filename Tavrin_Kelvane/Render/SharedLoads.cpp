#include "Tavrin_Kelvane/Render/SharedLoads.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Crypto.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"

#include <chrono>

namespace Render {

void loadSharedParts() {
    // Made here or read back later: the key the pairings are made with either way.
    try {
        RemoteIdentity::identityKey();
    } catch (const Crypto::CryptoError&) {
        // OpenSSL could not make the key: the pairing pages meet the same refusal and
        // report what they cannot pair.
    }
    // A date of another day and one of today, a duration in each of its two forms and an
    // energy: the formats, calendars, time zone and units those pages open.
    const Date now = Clock::now();
    (void)PowerTexts::outageTime(now - std::chrono::hours(30), now);
    (void)PowerTexts::outageTime(now - std::chrono::minutes(3), now);
    (void)PowerTexts::durationText(3725);
    (void)PowerTexts::durationText(75);
    (void)PowerTexts::energyText(1.5);
    (void)PowerTexts::currentCalendar();
}

}  // namespace Render
