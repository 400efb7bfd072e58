#pragma once
// The records a disk-usage scan produces: the folder tree, big files, advice with the
// kind of each folder, recent growth, the volume and the report that holds them, the
// progress a scan shares with whoever watches it, and the operations on them. Each
// operation lives in a file of its own (DiskKinds, DiskAdvice, DiskGrowth, DiskTree,
// DiskVolumes, DiskWalker, DiskScan, DiskSample).

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DiskUsage {

// Why a folder was not entered.
enum class Lock {
    privacy,   // "privacy": the system asks the owner first
    noAccess,  // "noAccess": the file system refused to list it
};

// How safe it is to remove what a folder holds; ordered safe < review < keep.
enum class Safety {
    safe,    // "safe"
    review,  // "review"
    keep,    // "keep"
};

std::string_view rawValue(Lock lock);
std::optional<Lock> lockFrom(std::string_view raw);
std::string_view rawValue(Safety safety);
std::optional<Safety> safetyFrom(std::string_view raw);

void jsonEncode(Json::Writer& w, const Lock& lock);
void jsonDecode(const Json::Value& v, Lock& lock);
void jsonEncode(Json::Writer& w, const Safety& safety);
void jsonDecode(const Json::Value& v, Safety& safety);

// What the advice offers to do. JSON: an object with one key, the case's name, whose
// value is an object ({} for cleanup and none, {"_0": payload} for the others).
struct Action {
    enum class Case { cleanup, uninstall, reveal, settings, none };
    Case what = Case::none;
    std::string payload;  // the app's path, the path to show or the settings address

    static Action cleanup() { return {Case::cleanup, {}}; }
    static Action uninstall(std::string path) { return {Case::uninstall, std::move(path)}; }
    static Action reveal(std::string path) { return {Case::reveal, std::move(path)}; }
    static Action settings(std::string address) { return {Case::settings, std::move(address)}; }
    static Action none() { return {Case::none, {}}; }

    friend bool operator==(const Action&, const Action&) = default;
};

void jsonEncode(Json::Writer& w, const Action& action);
void jsonDecode(const Json::Value& v, Action& action);

// The advice class of a folder or file, with its labels and advice in English and Russian.
struct Kind {
    Safety safety = Safety::review;
    std::string what;
    std::string whatRu;
    std::string how;
    std::string howRu;
    Action action;

    // False for the twelve generic labels ("Cache", "App", "Your files", ...): viewers
    // then show the folder's own name instead of the label.
    bool namesItself() const;

    friend bool operator==(const Kind&, const Kind&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("safety", self.safety)("what", self.what)("whatRu", self.whatRu)("how", self.how)("howRu", self.howRu)(
            "action", self.action);
    }
};

// The path of a startup volume scan's entry for the used space that no walked folder
// holds ("System and not counted"): the root folder, where that space lies, written apart
// from the volume's own "/" so the two stay distinct in the tree and in the sizes a scan
// keeps for comparing growth.
inline constexpr std::string_view systemEntryPath = "/.";

// One entry of a scan tree. A folder's sizes are its own files plus its finished
// subfolders; it lists only subfolders of at least 1 MiB or with a lock, larger first,
// at most 300.
struct Node {
    std::string name;
    std::string path;
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    std::vector<Node> children;
    std::optional<Lock> lock;  // present when the folder was not entered (and not counted)
    bool isFolder = true;
    std::int64_t recentBytes = 0;  // in files changed or created in the last seven days

    friend bool operator==(const Node&, const Node&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("path", self.path)("bytes", self.bytes)("files", self.files)("children", self.children)(
            "lock", self.lock)("isFolder", self.isFolder)("recentBytes", self.recentBytes);
    }
};

struct BigFile {
    std::string path;
    std::int64_t bytes = 0;
    std::optional<Date> modified;

    friend bool operator==(const BigFile&, const BigFile&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("bytes", self.bytes)("modified", self.modified);
    }
};

struct Advice {
    std::string path;
    std::string name;
    std::int64_t bytes = 0;
    Kind kind;

    friend bool operator==(const Advice&, const Advice&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("name", self.name)("bytes", self.bytes)("kind", self.kind);
    }
};

// Growth of one folder.
struct Change {
    std::string path;
    std::string name;
    std::int64_t bytes = 0;

    friend bool operator==(const Change&, const Change&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("name", self.name)("bytes", self.bytes);
    }
};

struct Volume {
    std::string path;  // mount path
    std::string name;
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;       // purgeable space included
    std::int64_t purgeableBytes = 0;
    bool isStartup = false;
    bool isInternal = false;
    std::string format;               // the file system type

    // Total minus free, never below 0.
    std::int64_t usedBytes() const;

    friend bool operator==(const Volume&, const Volume&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("name", self.name)("totalBytes", self.totalBytes)("freeBytes", self.freeBytes)(
            "purgeableBytes", self.purgeableBytes)("isStartup", self.isStartup)("isInternal", self.isInternal)(
            "format", self.format);
    }
};

// The result of one scan.
struct Report {
    Volume volume;
    Node root;
    std::vector<BigFile> bigFiles;  // larger first
    std::vector<Advice> advice;
    std::vector<Node> skipped;      // folders not entered, each with its lock
    bool fullDiskAccess = false;
    Date date;                      // when the scan finished
    double seconds = 0;             // how long it took
    bool complete = false;
    std::vector<Change> recent;     // larger growth first
    std::optional<Date> recentSince;  // the earlier scan the growth is measured against
    std::string accessKey;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("volume", self.volume)("root", self.root)("bigFiles", self.bigFiles)("advice", self.advice)(
            "skipped", self.skipped)("fullDiskAccess", self.fullDiskAccess)("date", self.date)(
            "seconds", self.seconds)("complete", self.complete)("recent", self.recent)(
            "recentSince", self.recentSince)("accessKey", self.accessKey);
    }
};

// What one scan may read.
struct Access {
    bool fullDiskAccess = false;
    bool userFolders = false;       // the owner lets scans read Desktop, Documents and Downloads
    std::set<std::string> allowed;  // protected folders the owner unlocked

    // Identifies the access for comparing scans: "fda" or "-", "+user" when the user
    // folders are allowed, then the allowed paths sorted and joined with ",".
    std::string key() const;
};

// A scan's progress, shared between the scanning thread and its watchers. Each value is
// read under the lock; the walker stores bytes, files and path together.
class Progress {
public:
    std::int64_t bytes() const;
    std::int64_t files() const;
    std::string path() const;
    bool cancelled() const;
    // Asks the scan to stop at its next look (every 5,000 entries). Never undone.
    void cancel();
    // The walker's report.
    void store(std::int64_t bytes, std::int64_t files, std::string path);

private:
    mutable std::mutex lock_;
    std::int64_t bytes_ = 0;
    std::int64_t files_ = 0;
    std::string path_;
    bool cancelled_ = false;
};

// --- Places (DiskVolumes.cpp) ---

// The current user's home folder, read anew on every call.
std::string home();
// Why `path` cannot be scanned as a folder: "No such folder: " and the path when nothing
// is there, "Not a folder: " and the path when what is there, a link followed, is not one
// (a file, a device, a link that leads nowhere). None for a folder.
std::optional<std::string> folderRefusal(const std::string& path);
// The volumes a scan can target: startup first, then by name.
std::vector<Volume> volumes();
// The volume holding `path`: the deepest non-startup volume whose mount path is the path
// or above it, else the first startup volume; none without either.
std::optional<Volume> volume(const std::string& path, const std::vector<Volume>& volumes);
// Whether this process can read everything the owner can. Always true here: nothing
// stands between a process and its user's files.
bool hasFullDiskAccess();
// The privacy-protected folders of a home, in their order, then the desktop's own user
// folders (Desktop, Documents, Downloads of user-dirs.dirs) where they lie elsewhere.
std::vector<std::string> privacyFolders(const std::string& home);
// True when the walker must not enter `path` under `access`.
bool isLocked(const std::string& path, const std::string& home, const Access& access);

// --- Kinds and advice (DiskKinds.cpp, DiskAdvice.cpp) ---

Kind kind(const std::string& path, const std::string& home);
// Every Russian text a kind can carry (what it is, what to do), for checking translations.
std::vector<std::string> kindTextsRu();
std::vector<Advice> advise(const Report& report, const std::string& home, std::size_t limit);
void collectAdvice(const Node& node, const std::string& home, const std::set<std::string>& containers,
                   std::vector<Advice>& into, int& apps);

// --- Growth (DiskGrowth.cpp) ---

using Sizes = std::map<std::string, std::int64_t>;
// The folders the growth walk may open, built from the home folder.
std::set<std::string> growthContainers(const std::string& home);
std::vector<Change> changes(const Node& root, const std::optional<Sizes>& old, std::int64_t min, std::size_t limit,
                            const std::string& home);
void collectChanges(const Node& node, const std::optional<Sizes>& old, std::int64_t min,
                    const std::set<std::string>& containers, const std::string& home, std::vector<Change>& into);

// --- Tree operations (DiskTree.cpp) ---

Sizes sizeMap(const Node& node, std::int64_t minBytes, int depth);
const Node* find(const std::string& path, const Node& node);
bool graft(const Node& sub, Node& tree);

// --- Scanning (DiskScan.cpp) ---

// Measures a folder (`path` given) or a whole volume and returns its report. Never fails.
// A complete scan of a whole volume is stored as a snapshot in the disk history.
Report scan(const std::optional<std::string>& path, const std::optional<Volume>& volume, const Access& access,
            double deadline, const std::shared_ptr<Progress>& progress, const std::string& home);

// --- The sample report (DiskSample.cpp) ---

Report sample(const std::string& home, Date now);

}  // namespace DiskUsage
