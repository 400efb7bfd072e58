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

constexpr std::uint64_t largestReleaseEntry = 1 << 20;

std::string valueOr(const DesktopEntry::Entry& entry, const char* key, const char* fallback) {
    std::string value = entryValue(entry, key);
    return value.empty() ? fallback : value;
}

}  // namespace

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
    return Product{"Tavrin Kelvane", SelfUpdate::bundleID, "https://" + settings.updateHost + "/apps/vantor/version.json",
                   Rename::oldName, Rename::newAppFile};
}

std::vector<std::string> defaultRoots() { return {"/opt", (Paths::home() / ".local/opt").string()}; }

std::optional<Installed> installed(const Product& product, const std::vector<std::string>& roots) {
    for (const std::string& name : product.appFileNames()) {
        for (const std::string& root : roots) {
            const std::string path = root + "/" + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
            std::optional<DesktopEntry::Entry> entry = releaseEntry(path, product);
            if (!entry || valueOr(*entry, "X-CFBundleIdentifier", "") != product.bundleID) continue;
            return Installed{path, valueOr(*entry, "X-CFBundleShortVersionString", "0"),
                             valueOr(*entry, "X-CFBundleVersion", "0")};
        }
    }
    return std::nullopt;
}

std::optional<std::string> cacheFolder(const Product& product) {
    const std::string base = (Paths::cacheHome() / "TavrinVantor").string();
    const std::string& id = product.bundleID;
    if (id == bundleID) return base + "/update";
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    if (!plain || id.find("..") != std::string::npos || id == ".") return std::nullopt;
    return base + "/update-" + id;
}

}  // namespace SelfUpdate
