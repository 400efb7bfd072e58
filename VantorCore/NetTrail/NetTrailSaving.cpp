/*
 * Writes the collector's records through NetTrailFiles, which supplies both the paths and the file
 * access.
 */
#include "VantorCore/NetTrail/NetTrailSaving.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"

namespace NetTrailSaving {

// The table is taken by value, so signing or clearing the signature leaves the caller's table
// unchanged.
void saveKnown(KnownOwners known, const std::optional<std::string>& key) {
    if (key) {
        known.sign(*key);
    } else {
        known.signature.reset();
    }
    std::optional<std::string> bytes = Json::toJson(known, Json::Form::store);
    // Encoding comes before both writes, so a failure here touches neither file.
    if (!bytes) return;
    NetTrailFiles::writeBytes(*bytes, NetTrailFiles::known());
    NetTrailFiles::writeBytes(*bytes, NetTrailFiles::knownCopy());
}

void saveDay(const NetTrailDay& day) {
    NetTrailFiles::write(day, NetTrailFiles::day(day.date, NetTrailFiles::days()));
}

std::optional<NetTrailDay> storedDay(const std::string& key) {
    return NetTrailFiles::readForChange<NetTrailDay>(NetTrailFiles::day(key, NetTrailFiles::days()));
}

}  // namespace NetTrailSaving
