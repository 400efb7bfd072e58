#pragma once
// The user's time zone as an IANA identifier: TZ when it names one, else the zone the
// system is set to. Looked up anew on every call, so a changed TZ is seen at once.

#include <string>

namespace SystemZone {

std::string identifier();

}  // namespace SystemZone
