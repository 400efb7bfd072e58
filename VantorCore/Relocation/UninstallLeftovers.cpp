// The files an application left in the user's library: entries named by its identifier,
// then folders named like it; only what lies safely inside the library is offered.

#include "Platform/Files.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallMeasure.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>

namespace Uninstall {

namespace {

// Suffixes cut off an entry's name before it is compared, each at most once, in order.
constexpr const char* suffixes[] = {".desktop", ".conf", ".service"};
constexpr std::size_t shortestName = 3;

struct Folder {
    std::string path;
    std::string label;
};

std::string labelOf(const std::string& folder, const std::string& home) {
    return isBelow(folder, home) ? folder.substr(home.size() + 1) : folder;
}

// Reverse-DNS identifiers (two dots or more) are precise enough to match entries by.
bool isPrecise(const std::string& id) { return std::count(id.begin(), id.end(), '.') >= 2; }

bool claims(const std::string& base, const std::string& id) {
    return base == id || (base.size() > id.size() + 1 && base.compare(0, id.size(), id) == 0 && base[id.size()] == '.');
}

std::string withoutSuffixes(std::string base) {
    for (const char* suffix : suffixes) {
        const std::string s = suffix;
        if (base.size() >= s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0)
            base.resize(base.size() - s.size());
    }
    return base;
}

}  // namespace

std::vector<Leftover> leftovers(const App& app, const std::vector<App>& others, bool measure, double timeout,
                                const std::string& home) {
    const Library library = libraryOf(home);
    const auto folder = [&](const std::string& path) { return Folder{path, labelOf(path, library.home)}; };
    std::map<std::string, Leftover> found;
    const auto record = [&](const std::string& path, const std::string& label, bool byName) {
        found.try_emplace(path, Leftover{path, label, std::nullopt, byName});
    };

    std::vector<std::string> otherIDs;
    for (const App& other : others) {
        if (other.bundleID && (!app.bundleID || *other.bundleID != *app.bundleID)) otherIDs.push_back(*other.bundleID);
    }

    // Identifier stage.
    const std::vector<Folder> byIdentifier{
        folder(library.config), folder(library.cache), folder(library.data), folder(library.state),
        folder(library.containers), folder(library.data + "/applications"), folder(library.config + "/autostart"),
    };
    if (app.bundleID && isPrecise(*app.bundleID)) {
        const std::string& id = *app.bundleID;
        for (const Folder& f : byIdentifier) {
            for (const std::string& entry : namesIn(f.path)) {
                const std::string base = withoutSuffixes(entry);
                if (!claims(base, id)) continue;
                const bool claimedElsewhere = std::any_of(otherIDs.begin(), otherIDs.end(), [&](const std::string& other) {
                    return other.size() > id.size() && claims(base, other);
                });
                if (!claimedElsewhere) record(f.path + "/" + entry, f.label, false);
            }
        }
    }

    // Name stage: the app's name and an identifier too plain to match entries by.
    std::set<std::string> otherNames;
    for (const App& other : others) {
        if (other.path == app.path) continue;
        otherNames.insert(Text::lowered(other.name));
        if (other.bundleID && !isPrecise(*other.bundleID)) otherNames.insert(Text::lowered(*other.bundleID));
    }
    std::vector<std::string> candidates{app.name};
    if (app.bundleID && !isPrecise(*app.bundleID)) candidates.push_back(*app.bundleID);
    const std::vector<Folder> byName{folder(library.config), folder(library.cache), folder(library.data),
                                     folder(library.state)};
    // Names are compared without their letter case: "FooApp" and "fooapp" are one app's.
    std::set<std::string> names;
    for (const std::string& candidate : candidates) {
        const std::string name = Text::lowered(candidate);
        if (candidate.size() >= shortestName && candidate.find('/') == std::string::npos && !otherNames.contains(name))
            names.insert(name);
    }
    if (!names.empty()) {
        for (const Folder& f : byName) {
            for (const std::string& entry : namesIn(f.path)) {
                if (names.contains(Text::lowered(entry))) record(f.path + "/" + entry, f.label, true);
            }
        }
    }
    // The app's own desktop entries, by a plain identifier: the launchers that start it,
    // which must go with it.
    if (app.bundleID && !isPrecise(*app.bundleID) && app.bundleID->find('/') == std::string::npos) {
        for (const Folder& f : {byIdentifier[5], byIdentifier[6]}) {
            const std::string path = f.path + "/" + *app.bundleID + ".desktop";
            if (Files::exists(path)) record(path, f.label, false);
        }
    }

    std::vector<Leftover> kept;
    for (auto& [path, leftover] : found) {
        if (isSafeLeftover(path, home)) kept.push_back(std::move(leftover));
    }
    if (measure) {
        std::vector<std::size_t> measured;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (isBelow(kept[i].path, library.containers)) continue;
            measured.push_back(i);
            paths.push_back(kept[i].path);
        }
        const std::vector<std::optional<std::int64_t>> sizes = sizesOf(paths, timeout);
        for (std::size_t j = 0; j < measured.size(); ++j) kept[measured[j]].bytes = sizes[j];
    }
    return kept;
}

}  // namespace Uninstall
