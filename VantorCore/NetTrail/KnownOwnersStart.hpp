#pragma once
// Which known-owners table the collector starts with: the main file when it verifies (or
// when there is no key to check it with), else the copy when it verifies, else a table
// rebuilt from the stored days, those two reported as tampered.

#include "VantorCore/NetTrail/KnownOwners.hpp"

#include <optional>
#include <string>

struct KnownOwnersStart {
    KnownOwners table;
    bool tampered = false;
};

// `key`: the collector's key, none when the keyring refused it. `trailStart` and
// `learningSeconds` start a new table when the main file is missing or does not read
// (it is set aside then).
KnownOwnersStart startingKnownOwners(const std::optional<std::string>& key, Date trailStart,
                                     std::optional<double> learningSeconds);
