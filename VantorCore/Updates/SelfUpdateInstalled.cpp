// The maker's product entry, its installed copy and its update folder.

#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace SelfUpdate {

namespace {

// Finds a product's installed copy on disk and works out which folder its updates are prepared in.
// What is known about a copy comes from the desktop entry inside its own folder: releaseEntry
// reads it, entryValue looks up its extra keys, and the same pair serves verify when a staged
// release is checked. answersModules chains two lookups, installed for the path and then kelvane
// for what that copy says. No result is kept between calls, so a copy swapped in meanwhile is seen
// at the next call.
constexpr std::uint64_t largestReleaseEntry = 1 << 20;

std::string valueOr(const DesktopEntry::Entry& entry, const char* key, const char* fallback) {
    std::string value = entryValue(entry, key);
    return value.empty() ? fallback : value;
}

// This program's own product with the given feed.
Product ownProduct(std::string feed) {
    return Product{"Tavrin Kelvane", bundleID, std::move(feed), Rename::oldName, Rename::newAppFile};
}

}  // namespace

// An entry that cannot be read within the size limit and one that does not parse both come back
// empty, so callers treat either as no such product.
std::optional<DesktopEntry::Entry> releaseEntry(const std::string& folder, const Product& product) {
    std::optional<std::string> text =
        Files::readRegular(folder + "/share/applications/" + product.fileName + ".desktop", largestReleaseEntry);
    return text ? DesktopEntry::parse(*text) : std::nullopt;
}

std::string entryValue(const DesktopEntry::Entry& entry, const std::string& key) {
    auto it = entry.extras.find(key);
    return it == entry.extras.end() ? std::string() : it->second;
}

std::optional<Product> Product::vantor(const Settings& settings) {
    if (settings.updateHost.empty()) return std::nullopt;
    return ownProduct("https://" + settings.updateHost + "/apps/vantor/version.json");
}

std::vector<std::string> defaultRoots() { return {"/opt", (Paths::home() / ".local/opt").string()}; }

// Works on the path's text alone: with "/opt" among the roots, "/opt/app-1.2/bin/app" gives
// "/opt/app-1.2". Links are not resolved, and a root spelled with a trailing slash would not
// match.
std::optional<std::string> installedRelease(const std::string& program, const std::vector<std::string>& roots) {
    const std::filesystem::path path(program);
    if (path.parent_path().filename() != "bin") return std::nullopt;
    const std::filesystem::path folder = path.parent_path().parent_path();
    if (std::find(roots.begin(), roots.end(), folder.parent_path().string()) == roots.end()) return std::nullopt;
    return folder.string();
}

std::optional<Installed> installed(const Product& product, const std::vector<std::string>& roots) {
    // Names are the outer loop, so an earlier name under any root wins over a later name under the
    // first root.
    for (const std::string& name : product.appFileNames()) {
        for (const std::string& root : roots) {
            const std::string path = root + "/" + name;
            struct stat st {};
            // Only a symbolic link counts as installed, because swap replaces a link; a plain
            // folder of that name is passed over.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
            std::optional<DesktopEntry::Entry> entry = releaseEntry(path, product);
            if (!entry || valueOr(*entry, "X-CFBundleIdentifier", "") != product.bundleID) continue;
            return Installed{path, valueOr(*entry, "X-CFBundleShortVersionString", "0"),
                             valueOr(*entry, "X-CFBundleVersion", "0")};
        }
    }
    return std::nullopt;
}

std::optional<Kelvane> kelvane(const std::string& path) {
    const Product own = ownProduct("");
    std::optional<DesktopEntry::Entry> entry = releaseEntry(path, own);
    if (!entry || entryValue(*entry, "X-CFBundleIdentifier") != bundleID) return std::nullopt;
    // An optional sign and digits only; anything else is level 0.
    const std::string level = entryValue(*entry, std::string("X-") + moduleRequestsKey);
    long long value = 0;
    const size_t digits = !level.empty() && (level[0] == '+' || level[0] == '-') ? 1 : 0;
    // Eighteen digits always fit a long long, so stoll cannot overflow here: "+12" gives 12, while
    // "", "-" and "1.5" keep 0.
    if (level.size() > digits && level.size() - digits <= 18 &&
        std::all_of(level.begin() + static_cast<long>(digits), level.end(), [](char c) { return c >= '0' && c <= '9'; }))
        value = std::stoll(level);
    return Kelvane{entryValue(*entry, "X-CFBundleShortVersionString"), value >= moduleRequestsLevel};
}

bool answersModules(const std::vector<std::string>& roots) {
    const Product own = ownProduct("");
    std::optional<Installed> copy = installed(own, roots);
    std::optional<Kelvane> said = copy ? kelvane(copy->path) : std::nullopt;
    return said && said->answersModules;
}

std::optional<std::string> cacheFolder(const Product& product) {
    const std::string base = Paths::productCache().string();
    const std::string& id = product.bundleID;
    if (id == bundleID) return base + "/update";
    // The identifier becomes part of a folder name, so a slash must never get through:
    // "org.example.app" gives "update-org.example.app", while "a/b" and "a..b" give no folder at
    // all.
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    if (!plain || id.find("..") != std::string::npos || id == ".") return std::nullopt;
    return base + "/update-" + id;
}

}  // namespace SelfUpdate
