#pragma once
// TAVRIN_VANTOR_RELAY, when set, names the relay this process uses in place of the built-in
// one (a test relay on this machine); a value the relay addresses refuse is ignored.

#include "RemoteCore/VantorRelayURL.hpp"

#include <cstdlib>

namespace tavvan {

inline void applyRelayOverride() {
    const char* relay = std::getenv("TAVRIN_VANTOR_RELAY");
    if (relay && *relay) Remote::VantorRelayURL::setBase(relay);
}

}  // namespace tavvan
