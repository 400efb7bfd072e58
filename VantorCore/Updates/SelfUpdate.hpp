#pragma once
// Updating the maker's own products from their release feed: the feed's release record
// and its signature, the installed copy, the newer test, preparing a release (download,
// checks, staging) and swapping the installed copy for the staged one.
//
// A release is a gzip tar of one folder "<file>-<version>/" (file: the product's file
// name, "tavrin-kelvane") holding bin/<file>, bin/tavvan and
// share/applications/<file>.desktop, whose X- keys carry the identifier
// (X-CFBundleIdentifier), the versions (X-CFBundleShortVersionString, X-CFBundleVersion)
// and X-TavrinModuleRequests. An installed copy is a link ROOT/<file> to a sibling
// folder ROOT/<file>-<version>/.

#include "Platform/DesktopEntry.hpp"
#include "Platform/HttpRequest.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Updates/UpdateSettings.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace SelfUpdate {

// The one error type of update checking and installing; its text is short English fit
// to be shown after a caller's own prefix.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* bundleID = "com.plorva.TavrinVantor";
inline constexpr const char* moduleRequestsKey = "TavrinModuleRequests";
inline constexpr int moduleRequestsLevel = 2;

struct Product {
    std::string name;                       // the display name
    std::string bundleID;                   // the identifier every copy must carry
    std::string feed;                       // https address of the release feed
    std::optional<std::string> formerName;  // an earlier display name
    std::string fileName;                   // the installed link's and the release folder's name

    friend bool operator==(const Product&, const Product&) = default;

    // The names under which the product may be installed, in order of preference.
    std::vector<std::string> appFileNames() const { return {fileName}; }

    // This program's own product on the given settings; none without an update host.
    static std::optional<Product> vantor(const Settings& settings = Settings::builtIn());
};

struct Release {
    std::string version;
    std::string build;
    std::string url;
    std::string sha256;                    // 64 lower-case hexadecimal digits
    std::optional<std::string> signature;  // base64 Ed25519 over signedText()

    friend bool operator==(const Release&, const Release&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("version", self.version)("build", self.build)("url", self.url)("sha256", self.sha256)("signature",
                                                                                                  self.signature);
    }
};

enum class Step { downloading, verifying, ready };

// The release of a feed document ("version", "url", "sha256" required; "build" a string
// or an integer, else "0"; "signature" optional). None when the document breaks a rule:
// the address must be https on `updateHost` exactly, the digest 64 hexadecimal digits,
// and no field may hold a control character.
std::optional<Release> parse(std::string_view document, const std::string& updateHost);

// The text a release's signature covers: "bundleID\nversion\nbuild\nsha256\n".
std::string signedText(const Release& release, const std::string& bundleID);

// Whether the release carries a signature of `bundleID`'s release by one of `keys`.
bool signedByMaker(const Release& release, const std::string& bundleID, const std::vector<std::string>& keys);

// Newer by build first, else by version (the shared version order).
bool isNewer(const Release& release, const std::string& version, const std::string& build);

struct Installed {
    std::string path;  // ROOT/<file>, the link
    std::string version;
    std::string build;
    friend bool operator==(const Installed&, const Installed&) = default;
};

// The installed copy: the first ROOT/<file> (names in order, roots in order within each)
// that is a link to a folder whose desktop entry carries the product's identifier.
// Versions read "0" when missing.
std::optional<Installed> installed(const Product& product, const std::vector<std::string>& roots);

// The desktop entry of a release folder (share/applications/<file>.desktop); none when
// it does not read.
std::optional<DesktopEntry::Entry> releaseEntry(const std::string& folder, const Product& product);
// A key of that entry; empty when missing.
std::string entryValue(const DesktopEntry::Entry& entry, const std::string& key);

// What an installed copy at `path` (a release folder or the link to one) says of itself
// to companion apps: its version and whether it answers their requests (its
// X-TavrinModuleRequests level is at least moduleRequestsLevel). None when its entry does
// not read or carries another identifier.
struct Kelvane {
    std::string version;
    bool answersModules = false;
};
std::optional<Kelvane> kelvane(const std::string& path);
// Whether the installed copy of this program's own product under `roots` answers.
bool answersModules(const std::vector<std::string>& roots);

// The default roots: /opt and ~/.local/opt.
std::vector<std::string> defaultRoots();

// The release folder of the installed copy that `program` (a path with its links
// resolved, as /proc/self/exe gives it) is a program of: the folder above its bin/, when
// that folder lies directly in one of `roots` (compared as text). None for a program run
// from anywhere else (a build folder, /usr/bin).
std::optional<std::string> installedRelease(const std::string& program, const std::vector<std::string>& roots);

// Reads a feed through `fetch` (bytes of an address; throws on failure) and returns the
// release when it is signed by one of `keys` and newer than `version`/`build`, nothing
// when it is not newer. Throws Failure when the feed does not read, is not a release or
// is not signed by the maker.
using Fetch = std::function<std::string(const std::string& url)>;
std::optional<Release> check(const Product& product, const std::string& version, const std::string& build,
                             const Fetch& fetch, const Settings& settings = Settings::builtIn());

// The update folder of a product: $XDG_CACHE_HOME/TavrinVantor/update for this program's
// own product (by identifier), update-<bundleID> for another; none when the identifier is not made of
// [A-Za-z0-9.-] or holds "..".
std::optional<std::string> cacheFolder(const Product& product);

// Limits of preparing.
inline constexpr std::uint64_t largestDownload = 512ull << 20;

// Prepares `release` for `product` installed as `current`: refuses a release that is
// not newer than the installed copy or not signed by the maker, downloads it into the
// update folder (locked against a second prepare), checks its SHA-256, checks every
// entry of the archive before anything is written, extracts it into "new/" and checks
// the staged folder's desktop entry. Returns the staged folder. Throws Failure (or
// HttpRequest::HttpError's text as a Failure).
std::string prepare(const Release& release, const Product& product, const Installed& current,
                    const std::function<void(Step)>& step, const Settings& settings = Settings::builtIn(),
                    const HttpRequest::Options& http = {});

// Checks a staged folder: its desktop entry carries the product's identifier, the
// release's version and build.
void verify(const std::string& staged, const Release& release, const Product& product);

// A version that may name a folder: a digit, then letters, digits and ". + _ -".
bool versionNamesFolder(const std::string& version);
// Whether `name` is a release folder's: "<file>-<version>" with such a version.
bool releaseFolderName(const std::string& name, const Product& product);
// Whether the entry `name` of `parent` (the folder holding the installed link) is a
// release folder other than `current`: a real folder, never a link, named as a release.
bool formerRelease(const std::string& parent, const std::string& name, const std::string& current, const Product& product);

// Swaps the installed link over to the staged release: the release is copied beside
// the link with its own list of its files (InstalledFiles), then a process of its own waits up to `patience` seconds for process `pid`
// to end, replaces the link in one rename (even when `pid` still runs), removes the
// release folder the link named before (a former release, see above) when `pid` has
// ended, and starts the new program when `relaunch`. A `pid` below 2 is no process to wait
// for. Returns once that process runs.
// Throws Failure, and then leaves nothing beside the link.
void swap(const std::string& installedPath, const std::string& staged, std::int32_t pid, bool relaunch,
          const Product& product, double patience = 30);

// Removes the former releases beside the installed link that no process of this user
// (as `proc` lists them) runs from or holds open: what a swap left while the replaced
// program still ran. Returns what could not be removed.
std::vector<std::string> removeFormerReleases(const std::string& installedPath, const Product& product,
                                              const std::filesystem::path& proc = "/proc");

}  // namespace SelfUpdate
