/*
 * Decides whether a path is an application and gathers what can be told about it from desktop
 * entries, program names, snap.yaml, the flatpak program and AppImage file names. A listing first
 * asks isAppFolder or isAppSnap about a candidate, then appAt fills in the App, or answers nothing
 * when its identifier is protected. The entry lookups share one catalogue held by the Facts
 * object. The Flatpak table is filled at the first Flatpak asked about and kept as long as the
 * object lives, so a fresh view needs a new Facts.
 */
#include "VantorCore/Relocation/UninstallFacts.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"
#include "VantorCore/Text/Lowered.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <sys/stat.h>

namespace Uninstall {

namespace {

constexpr double flatpakListTimeout = 20;
constexpr std::uint64_t largestSnapYaml = 256 * 1024;

// Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole text comes back. A path
// ending in a slash gives an empty name.
std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

AppRoots::Places placesOf(const Sources& sources) {
    AppRoots::Places places = AppRoots::Places::system();
    // Only the desktop-entry folders are replaced; the other places stay the system's.
    if (sources.applicationFolders) places.applicationFolders = *sources.applicationFolders;
    return places;
}

bool isProgram(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a program counts. One execute bit of owner, group or others
    // is enough, even if the current user may not run it.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// A program named like the folder, directly in it or in its bin folder.
std::optional<std::string> programNamedLike(const std::string& folder) {
    const std::string name = lastComponent(folder);
    const std::string lower = Text::lowered(name);
    // The exact spelling goes before the lowercase one: for /opt/Viewer the order is
    // Viewer/Viewer, Viewer/bin/Viewer, Viewer/viewer, Viewer/bin/viewer.
    for (const std::string& program : {folder + "/" + name, folder + "/bin/" + name, folder + "/" + lower, folder + "/bin/" + lower}) {
        if (isProgram(program)) return program;
    }
    return std::nullopt;
}

// "key: value" at the top level of a snap.yaml, quotes taken off.
std::optional<std::string> yamlValue(const std::string& text, const std::string& key) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The key must start the line, so an indented "version:" belonging to a nested block is
        // passed over.
        if (line.rfind(key + ":", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
        // Quotes go only as a matching pair: '1.2' becomes 1.2, while a single lone quote stays
        // because the size must be at least 2.
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // A key with nothing after it gives an empty text, which differs from the absent value for
        // a missing key.
        return value;
    }
    return std::nullopt;
}

// When a program was last read, which running it does; listing or measuring the folder it
// lies in reads only the folder.
std::optional<Date> lastAccess(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // This is a coarse guide: a noatime mount does not move the time on reading, and relatime may
    // leave it up to a day behind.
    return Clock::fromSecondsSince1970(static_cast<double>(st.st_atim.tv_sec) +
                                       static_cast<double>(st.st_atim.tv_nsec) / 1e9);
}

}  // namespace

ImageName splitImageName(const std::string& name) {
    // Two to four numbers joined by dots make a version. "Viewer-1.2.3-x86_64" splits into
    // "Viewer" and "1.2.3"; the 86 and 64 have no dot and cannot match.
    static const Text::Pattern version(R"((?<![\d,])\d+(\.\d+){1,3})");
    const auto matches = version.matches(name);
    if (matches.empty()) return {name, std::nullopt};
    const std::string& found = matches.front().text;
    // Where the match stands: its first place not after a digit or a comma.
    std::size_t at = name.find(found);
    // The search by text can hit an earlier place that the pattern had refused. In "A3,1.2-1.2"
    // the first "1.2" follows a comma, so the loop moves on to the second and the id becomes
    // "A3,1.2".
    while (at != std::string::npos && at > 0 && ((name[at - 1] >= '0' && name[at - 1] <= '9') || name[at - 1] == ','))
        at = name.find(found, at + 1);
    std::string id = name.substr(0, at == std::string::npos ? 0 : at);
    while (!id.empty() && (id.back() == '-' || id.back() == '_' || id.back() == '.')) id.pop_back();
    // A name that starts with its version, such as "1.2.3", would leave no id, so the whole name
    // is used.
    if (id.empty()) id = name;
    return {id, found};
}

Facts::Facts(const Sources& sources, std::string home)
    : sources_(sources), home_(std::move(home)), catalogue_(placesOf(sources)) {}

const Facts::Entry* Facts::entryIn(const std::string& folder) const {
    // Programs are compared with the resolved folder, so a folder reached through a link still
    // finds its entries.
    const std::optional<std::string> real = realPath(folder);
    if (!real) return nullptr;
    const std::string own = Text::lowered(lastComponent(folder));
    const Entry* best = nullptr;
    // The lower pair wins, and the id outweighs visibility: for /opt/viewer a hidden entry
    // "viewer" (0, 1) beats a visible "viewer-settings" (1, 0). Equal ranks keep the entry that
    // comes first in the catalogue.
    auto rank = [&](const Entry& e) { return std::make_pair(Text::lowered(e.id) == own ? 0 : 1, e.noDisplay ? 1 : 0); };
    for (const Entry& e : catalogue_.entries()) {
        if (!e.program || !isBelow(*e.program, *real)) continue;
        if (!best || rank(e) < rank(*best)) best = &e;
    }
    return best;
}

const Facts::Entry* Facts::entryStarting(const std::string& program) const {
    const std::optional<std::string> real = realPath(program);
    if (!real) return nullptr;
    for (const Entry& e : catalogue_.entries()) {
        // Unlike entryIn this wants the very file, since an AppImage is its own program.
        if (e.program && *e.program == *real) return &e;
    }
    return nullptr;
}

const Facts::Entry* Facts::entryWithId(const std::string& id) const {
    for (const Entry& e : catalogue_.entries()) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

const Facts::Entry* Facts::snapEntry(const std::string& snap) const {
    // A snap's entries are "<snap>_<app>.desktop"; the app named like the snap first.
    if (const Entry* e = entryWithId(snap + "_" + snap)) return e;
    for (const Entry& e : catalogue_.entries()) {
        // The underscore is part of the prefix, so the snap "foo" does not take the entries of
        // "foo-bar".
        if (e.id.rfind(snap + "_", 0) == 0) return &e;
    }
    return nullptr;
}

bool Facts::isAppFolder(const std::string& path, bool byProgramName) const {
    // An entry's program in the folder is enough for every caller; byProgramName only adds the
    // weaker test by name.
    if (entryIn(path)) return true;
    return byProgramName && programNamedLike(path);
}

bool Facts::isAppSnap(const std::string& path) const {
    std::optional<std::string> yaml = Files::readRegular(path + "/current/meta/snap.yaml", largestSnapYaml);
    // A snap whose description cannot be read is still listed. So is one without a type line, as
    // "app" is the default type; a stated "base", for example, is left out.
    if (!yaml) return true;
    std::optional<std::string> type = yamlValue(*yaml, "type");
    return !type || *type == "app";
}

std::optional<Facts::FlatpakRow> Facts::flatpakRow(const std::string& installation, const std::string& id) const {
    if (!flatpaks_) {
        // The table exists before the program is run. If flatpak is missing, fails or runs out of
        // time, the table stays empty and later calls do not wait for it again.
        flatpaks_.emplace();
        const std::string program = sources_.flatpak.empty() ? ProgramPath::find("flatpak") : sources_.flatpak;
        if (!program.empty()) {
            const Bounded::Result listed = Bounded::run(
                program, {"list", "--app", "--columns=application,name,version,installation"}, flatpakListTimeout);
            if (listed.status == 0) {
                std::size_t at = 0;
                const std::string& out = listed.output;
                while (at < out.size()) {
                    std::size_t end = out.find('\n', at);
                    if (end == std::string::npos) end = out.size();
                    std::vector<std::string> columns;
                    std::size_t from = at;
                    while (true) {
                        const std::size_t tab = out.find('\t', from);
                        // The next tab may belong to a later line, hence the comparison with the
                        // end of this one. Empty columns are kept: an app without a version still
                        // gives four, the third of them empty.
                        if (tab == std::string::npos || tab >= end) {
                            columns.push_back(out.substr(from, end - from));
                            break;
                        }
                        columns.push_back(out.substr(from, tab - from));
                        from = tab + 1;
                    }
                    at = end + 1;
                    // Keyed by installation and id, because the same app can be installed for the
                    // user and for the system with different versions. Lines without exactly four
                    // columns are dropped.
                    if (columns.size() == 4) (*flatpaks_)[{columns[3], columns[0]}] = {columns[1], columns[2]};
                }
            }
        }
    }
    auto it = flatpaks_->find({installation, id});
    if (it == flatpaks_->end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> entryVersion(const AppRoots::Catalogue::Entry& entry) {
    // The entry's own "Version" is the version of the desktop-entry format, never the app's.
    for (const char* key : {"X-CFBundleShortVersionString", "X-AppImage-Version"}) {
        auto it = entry.extras.find(key);
        // An empty value does not count, so the next key gets its turn.
        if (it != entry.extras.end() && !it->second.empty()) return it->second;
    }
    return std::nullopt;
}

std::optional<App> Facts::appAt(const std::string& path, Place place) const {
    App app;
    app.path = path;
    // The last path component stands as the name until a source below gives one that is not empty.
    app.name = lastComponent(path);
    // What starting the app runs. A snap's and a Flatpak's programs are run from read-only
    // mounts, which keep no access times, so their last use cannot be told.
    std::optional<std::string> program;
    switch (place) {
    case Place::folder:
        if (const Entry* e = entryIn(path)) {
            app.bundleID = e->id;
            if (!e->name.empty()) app.name = e->name;
            app.version = entryVersion(*e);
            program = e->program;
        } else {
            // A folder known only by its program's name gets neither an identifier nor a version.
            program = programNamedLike(path);
        }
        break;
    case Place::appImage: {
        program = path;
        app.name = appNameOf(path);
        ImageName split = splitImageName(app.name);
        app.version = split.version;
        if (const Entry* e = entryStarting(path)) {
            app.bundleID = e->id;
            // The entry's version replaces the one read from the file name, which stays when the
            // entry states none.
            if (auto stated = entryVersion(*e)) app.version = stated;
        } else {
            app.bundleID = split.id;
        }
        break;
    }
    case Place::snap: {
        const std::string snap = lastComponent(path);
        app.bundleID = snap;
        if (const Entry* e = snapEntry(snap); e && !e->name.empty()) app.name = e->name;
        // "current" leads to the snap's active revision, so the version is that of the one in use.
        if (auto yaml = Files::readRegular(path + "/current/meta/snap.yaml", largestSnapYaml))
            app.version = yamlValue(*yaml, "version");
        break;
    }
    case Place::flatpak: {
        const std::string id = lastComponent(path);
        app.bundleID = id;
        // These words must equal the installation column of the flatpak listing, since they form
        // half of the table's key.
        const std::string installation = isBelow(path, userFlatpakApps(home_)) ? "user" : "system";
        // The desktop entry is asked only when the table has no row. A row with an empty name
        // leaves the id as the name.
        if (std::optional<FlatpakRow> row = flatpakRow(installation, id)) {
            if (!row->name.empty()) app.name = row->name;
            if (!row->version.empty()) app.version = row->version;
        } else if (const Entry* e = entryWithId(id); e && !e->name.empty()) {
            app.name = e->name;
        }
        break;
    }
    }
    // Checked after the switch, when the identifier is settled whichever source it came from.
    if (app.bundleID && isProtectedBundleID(*app.bundleID)) return std::nullopt;
    if (program) app.lastUsed = lastAccess(*program);
    return app;
}

}  // namespace Uninstall
