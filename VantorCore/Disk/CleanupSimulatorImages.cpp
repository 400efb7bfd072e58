/*
 * Finds simulator runtime images downloaded as system assets, sorts them into those already
 * installed and those not, and removes chosen ones with administrator rights. simulatorImageItems
 * drives the search: it reads the asset folders, asks simctl for the registered runtimes, lets
 * classifyImages compare the two and makes at most one item per list. removeSimulatorImages is a
 * separate later step that gets plain paths and checks them again. Both sides go through
 * isDownloadedImage, so what is listed and what may be removed follow one rule.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/CleanupCatalogue.hpp"

#include "Platform/ProgramPath.hpp"
#include "Platform/PropertyList.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/CleanupToolRunner.hpp"
#include "VantorCore/Text/Lowered.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace Cleanup {

namespace {

// The pattern in isDownloadedImage spells out this prefix and suffix again, so a change here has
// to be made there too.
constexpr std::string_view assetPrefix = "com_apple_MobileAsset_";
constexpr std::string_view assetSuffix = "SimulatorRuntime";

// Takes the paths as its arguments and removes them with administrator rights.
constexpr const char* adminRemoveScript =
    "on run argv\n"
    "    set cmd to \"/bin/rm -rf --\"\n"
    "    repeat with p in argv\n"
    "        set cmd to cmd & \" \" & quoted form of (p as text)\n"
    "    end repeat\n"
    "    do shell script cmd with administrator privileges with prompt \"Tavrin Kelvane: remove downloaded simulator "
    "images\"\n"
    "end run";

// A folder that cannot be listed counts as empty. Sorting makes the result independent of the
// order in which the disk returns names.
std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> names = entryNames(folder).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    return names;
}

// Gives text such as "iOS 17.0 (21A1), tvOS 17.0 (21J1)" for appending to an item title.
std::string described(const std::vector<DownloadedImage>& images) {
    std::string text;
    for (const DownloadedImage& image : images)
        text += (text.empty() ? "" : ", ") + image.platform + " " + image.version + " (" + image.build + ")";
    return text;
}

}  // namespace

// Decides by the shape of the path and by the entry on disk: exactly two levels below root, a type
// folder and then an asset folder with 40 lower-case hex digits, which must exist as a directory.
// root must come without a trailing slash, because one is added here.
bool isDownloadedImage(const std::string& path, const std::string& root) {
    static const Text::Pattern typeFolder("^com_apple_MobileAsset_[A-Za-z]+SimulatorRuntime$");
    static const Text::Pattern assetFolder(R"(^[0-9a-f]{40}\.asset$)");
    const std::string base = root + "/";
    if (path.rfind(base + std::string(assetPrefix), 0) != 0) return false;
    const std::string rest = path.substr(base.size());
    const std::size_t slash = rest.find('/');
    // Exactly one slash may remain, so neither the type folder itself nor anything inside an asset
    // folder is accepted.
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) return false;
    if (!typeFolder.foundIn(rest.substr(0, slash)) || !assetFolder.foundIn(rest.substr(slash + 1))) return false;
    const auto kind = entryKind(path);
    return kind && *kind == S_IFDIR;
}

// Strips the fixed parts of the folder name and maps the rest to its usual spelling:
// "com_apple_MobileAsset_appleTVOSSimulatorRuntime" leaves "appleTVOS", which becomes "tvOS". An
// unknown rest is returned as it stands.
std::string imagePlatform(const std::string& assetTypeFolder) {
    std::string rest = assetTypeFolder;
    for (const std::string_view part : {assetPrefix, assetSuffix})
        for (std::size_t at; (at = rest.find(part)) != std::string::npos;) rest.erase(at, part.size());
    const std::string lower = Text::lowered(rest);
    if (lower == "appletvos" || lower == "tvos") return "tvOS";
    if (lower == "xros" || lower == "visionos") return "visionOS";
    if (lower == "watchos") return "watchOS";
    if (lower == "ios") return "iOS";
    return rest;
}

// An image is listed when its Restore folder holds a .dmg and its Info.plist names a build.
// Folders lacking either are passed over without a message.
std::vector<DownloadedImage> downloadedImages(const std::string& root) {
    std::vector<DownloadedImage> images;
    for (const std::string& name : sortedNames(root)) {
        if (name.rfind(assetPrefix, 0) != 0 || !name.ends_with(assetSuffix)) continue;
        for (const std::string& entry : sortedNames(root + "/" + name)) {
            if (!entry.ends_with(".asset")) continue;
            const std::string candidate = root + "/" + name + "/" + entry;
            if (!isDownloadedImage(candidate, root)) continue;
            const std::string restore = candidate + "/AssetData/Restore";
            const std::vector<std::string> restored = sortedNames(restore);
            if (std::none_of(restored.begin(), restored.end(), [](const std::string& n) { return n.ends_with(".dmg"); }))
                continue;
            const auto properties = PropertyList::nestedTexts(candidate + "/Info.plist", "MobileAssetProperties");
            if (!properties) continue;
            const auto build = properties->find("Build");
            // The build is required because classifyImages matches on it. The version is just
            // shown, so a missing one becomes "?".
            if (build == properties->end() || build->second.empty()) continue;
            const auto version = properties->find("SimulatorVersion");
            std::optional<Date> modified;
            // The image's date is the newest among the asset folder, its Restore folder and the
            // entries directly in it, so a recently written file makes the whole image count as
            // recent.
            std::vector<std::string> dated{candidate, restore};
            for (const std::string& n : restored) dated.push_back(restore + "/" + n);
            for (const std::string& path : dated)
                if (const auto date = modificationDate(path); date && (!modified || *date > *modified)) modified = date;
            // Without a readable date the image counts as modified right now, which makes
            // classifyImages treat it as too fresh to offer.
            images.push_back({candidate, imagePlatform(name), build->second,
                              version == properties->end() ? "?" : version->second, modified.value_or(Clock::now())});
        }
    }
    return images;
}

// Nothing means the output could not be understood, while an empty list means no runtime is
// registered. simulatorImageItems depends on that difference. Entries without a build are dropped,
// and a missing path or state becomes empty text.
std::optional<std::vector<RegisteredRuntime>> parseRegisteredRuntimes(std::string_view output) {
    const auto members = runtimeListMembers(output);
    if (!members) return std::nullopt;
    std::vector<RegisteredRuntime> runtimes;
    for (const auto& [key, entry] : *members)
        if (const auto build = textMember(entry, "build"))
            runtimes.push_back({*build, textMember(entry, "path").value_or(""), textMember(entry, "state").value_or("")});
    return runtimes;
}

std::optional<std::vector<RegisteredRuntime>> registeredRuntimes() {
    const std::string xcrun = simulatorTool();
    if (xcrun.empty()) return std::nullopt;
    std::string output;
    if (runTool(xcrun, {"simctl", "runtime", "list", "-j"}, &output)) return std::nullopt;
    return parseRegisteredRuntimes(output);
}

// The first list holds images whose build is already installed, the second those that no ready
// runtime matches. Images that are too fresh or that hold a registered runtime land in neither.
std::pair<std::vector<DownloadedImage>, std::vector<DownloadedImage>> classifyImages(
    const std::vector<DownloadedImage>& images, const std::vector<RegisteredRuntime>& registered, Date now) {
    std::pair<std::vector<DownloadedImage>, std::vector<DownloadedImage>> lists;
    for (const DownloadedImage& image : images) {
        // An image changed 3599 seconds ago is left out and one changed 3600 seconds ago is
        // considered. A date in the future gives a negative age and is left out as well.
        if (now - image.modified < std::chrono::seconds(3600)) continue;
        const bool holdsRuntime = std::any_of(registered.begin(), registered.end(), [&](const RegisteredRuntime& r) {
            // The added slash keeps "/a/x.asset" from matching a runtime under "/a/x.asset2". An
            // empty path says nothing about location and is ignored.
            return !r.path.empty() && (r.path == image.path || r.path.rfind(image.path + "/", 0) == 0);
        });
        if (holdsRuntime) continue;
        const bool installed = std::any_of(registered.begin(), registered.end(), [&](const RegisteredRuntime& r) {
            // The build alone is not enough: a matching runtime in another state leaves the image
            // in the second list.
            return r.build == image.build && r.state == "Ready";
        });
        (installed ? lists.first : lists.second).push_back(image);
    }
    return lists;
}

// Builds the text shown for running by hand; this program does not execute it. The single quotes
// suit paths accepted by isDownloadedImage, whose part below root has just letters, digits,
// underscores, a slash and a dot.
std::string terminalRemoveCommand(const std::vector<std::string>& paths) {
    std::string command = "sudo rm -rf --";
    for (const std::string& path : paths) command += " '" + path + "'";
    return command;
}

// A caller may pass registered or images to replace the lookups. With no images the function
// returns before it starts simctl.
std::vector<Item> simulatorImageItems(const std::set<std::string>& running, Date now, const std::string& root,
                                      std::optional<std::vector<RegisteredRuntime>> registered,
                                      std::optional<std::vector<DownloadedImage>> images) {
    if (!images) images = downloadedImages(root);
    if (images->empty()) return {};
    if (!registered) registered = registeredRuntimes();
    // An unknown registry has to stop here. Treated as an empty one, it would make images of
    // installed runtimes look spare.
    if (!registered) return {};
    const auto [installed, spare] = classifyImages(*images, *registered, now);
    std::vector<Item> items;
    for (const auto& [id, list] : {std::pair{"simulator-images-installed", &installed},
                                   std::pair{"simulator-images-spare", &spare}}) {
        if (list->empty()) continue;
        const Target& target = finderTarget(id);
        std::vector<std::string> paths;
        for (const DownloadedImage& image : *list) paths.push_back(image.path);
        std::sort(paths.begin(), paths.end());
        Item made = item(target, paths, running);
        made.title = target.title + described(*list);
        made.titleRu = target.titleRu + described(*list);
        made.command = terminalRemoveCommand(paths);
        items.push_back(std::move(made));
    }
    return items;
}

// Returns one line per refused path, plus a line with the terminal command when removal fails. An
// empty result means the accepted paths are gone.
std::vector<std::string> removeSimulatorImages(const std::vector<std::string>& paths, const std::string& root) {
    std::vector<std::string> lines;
    std::vector<std::string> valid;
    for (const std::string& path : paths) {
        // Checked again at this point because the paths come from the caller and the disk may have
        // changed since they were listed.
        if (isDownloadedImage(path, root))
            valid.push_back(path);
        else
            lines.push_back(path + ": refused (not a downloaded simulator image)");
    }
    // With nothing valid left, the administrator prompt is not raised.
    if (valid.empty()) return lines;
    const std::string command = terminalRemoveCommand(valid);
    const std::string osascript = ProgramPath::find("osascript");
    std::vector<std::string> arguments{"-e", adminRemoveScript};
    // The paths follow the script as separate arguments instead of being pasted into its text, and
    // the script quotes each one for the shell.
    arguments.insert(arguments.end(), valid.begin(), valid.end());
    const auto error = osascript.empty() ? std::optional<std::string>("osascript did not start")
                                         : runTool(osascript, arguments);
    if (error) {
        lines.push_back(*error + " \u2014 in a terminal: " + command);
        return lines;
    }
    // A successful run does not prove that the folders are gone, so the disk is asked. One line is
    // enough, since its command names all valid paths; hence the break.
    for (const std::string& path : valid) {
        if (entryKind(path)) {
            lines.push_back(path + ": still there (the system protects it) \u2014 in a terminal: " + command);
            break;
        }
    }
    return lines;
}

}  // namespace Cleanup
