#pragma once
// Saving the collector's state: the open day as days/<date>.json and the known-owners
// table, signed under the trail key (unsigned without one), to its file and then the same
// bytes to its copy.

#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <optional>
#include <string>

namespace NetTrailSaving {

// Throws Crypto::CryptoError when signing fails; nothing is written then.
void saveKnown(KnownOwners known, const std::optional<std::string>& key);
void saveDay(const NetTrailDay& day);

// The stored day of a date key; a file that is there but does not read (damaged, too big)
// is set aside, so the day starts afresh without destroying it.
std::optional<NetTrailDay> storedDay(const std::string& key);

}  // namespace NetTrailSaving
