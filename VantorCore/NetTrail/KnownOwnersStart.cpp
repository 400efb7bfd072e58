/*
 * Picks the starting table by falling through from the main file to its copy to the stored days,
 * returning at the first that is acceptable.
 */
#include "VantorCore/NetTrail/KnownOwnersStart.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"

KnownOwnersStart startingKnownOwners(const std::optional<std::string>& key, Date trailStart,
                                     std::optional<double> learningSeconds) {
    std::optional<KnownOwners> main = NetTrailFiles::readForChange<KnownOwners>(NetTrailFiles::known());
    if (!main) return {KnownOwners::started(trailStart, learningSeconds), false};
    // Without a key the main table is taken unchecked. Past this line key holds a value, which the
    // checks of the copy rely on.
    if (!key || main->valid(*key)) return {*main, false};

    std::optional<KnownOwners> copy = NetTrailFiles::read<KnownOwners>(NetTrailFiles::knownCopy());
    // Saved while the keyring was locked: both files unsigned. The main one is taken and
    // signed at the next save.
    if (!main->signature && copy && !copy->signature) return {*main, false};
    if (copy && copy->valid(*key)) return {*copy, true};

    std::vector<NetTrailDay> days;
    // Days that do not load are skipped, so their owners are absent from the rebuilt table.
    for (const std::string& dayKey : NetTrailFiles::dayList(NetTrailFiles::days()))
        if (std::optional<NetTrailDay> day = NetTrailFiles::loadDay(dayKey)) days.push_back(std::move(*day));
    // A start in the distant past means the default learning period is long over, so the rebuilt
    // table does not begin learning again.
    return {KnownOwners::rebuilt(days, {}, Clock::distantPast()), true};
}
