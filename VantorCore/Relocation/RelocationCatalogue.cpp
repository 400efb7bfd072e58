// The folders offered for moving: the fixed catalogue, where each lies in a home folder,
// the measured offers, and where a moved folder's copy goes on a disk.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Text/EnvironmentFile.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Relocation {

namespace {

// The name each cache of the catalogue has in the desktop's cache folder.
const std::map<std::string, std::string, std::less<>>& cacheNames() {
    // The keys are ids from targets(), so an id changed there must change here too, or that cache
    // loses its second place.
    static const std::map<std::string, std::string, std::less<>> names{
        {"huggingface-models", "huggingface"}, {"pip-cache", "pip"},         {"homebrew-cache", "Homebrew"},
        {"yarn-cache", "yarn"},                {"go-build-cache", "go-build"}, {"cocoapods-cache", "CocoaPods"},
        {"swiftpm-cache", "org.swift.swiftpm"},
    };
    return names;
}

}  // namespace

std::string home() { return DiskUsage::home(); }

const std::vector<Target>& targets() {
    // The values fill Target by position: id, title, path, regrows, isProtected. The order also
    // decides how offers of equal size are listed.
    static const std::vector<Target> list{
        {"xcode-derived-data", "Xcode DerivedData", "Library/Developer/Xcode/DerivedData", true, false},
        {"xcode-archives", "Xcode archives", "Library/Developer/Xcode/Archives", false, false},
        {"ios-device-support", "iOS device symbols", "Library/Developer/Xcode/iOS DeviceSupport", true, false},
        {"watchos-device-support", "watchOS device symbols", "Library/Developer/Xcode/watchOS DeviceSupport", true, false},
        {"huggingface-models", "AI models (Hugging Face)", ".cache/huggingface", false, false},
        {"ollama-models", "AI models (Ollama)", ".ollama/models", false, false},
        {"lmstudio-models", "AI models (LM Studio)", ".lmstudio/models", false, false},
        {"iphone-backups", "iPhone and iPad backups", "Library/Application Support/MobileSync/Backup", false, true},
        {"npm-cache", "npm cache", ".npm", true, false},
        {"pip-cache", "pip cache", "Library/Caches/pip", true, false},
        {"homebrew-cache", "Homebrew downloads", "Library/Caches/Homebrew", true, false},
        {"yarn-cache", "Yarn cache", "Library/Caches/Yarn", true, false},
        {"gradle-cache", "Gradle caches", ".gradle/caches", true, false},
        {"go-build-cache", "Go build cache", "Library/Caches/go-build", true, false},
        {"cocoapods-cache", "CocoaPods cache", "Library/Caches/CocoaPods", true, false},
        {"swiftpm-cache", "Swift package cache", "Library/Caches/org.swift.swiftpm", true, false},
    };
    return list;
}

// The pointer leads into the static list and stays valid until the process ends; an unknown id
// gives null.
const Target* target(std::string_view id) {
    for (const Target& t : targets()) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

std::vector<std::string> places(const Target& t, const std::string& home) {
    std::vector<std::string> out{home + "/" + t.path};
    auto cache = cacheNames().find(t.id);
    if (cache != cacheNames().end()) {
        // Only folders inside the home move: a cache folder set elsewhere is not offered.
        const std::string linux = DiskPlaces::of(home).cache + "/" + cache->second;
        // With home /home/a and cache folder /home/a/.cache, pip gets /home/a/Library/Caches/pip
        // and then /home/a/.cache/pip, while huggingface gets one place because both paths are the
        // same. The slash after home keeps /home/ab from passing as inside /home/a.
        if (linux != out.front() && linux.starts_with(home + "/")) out.push_back(linux);
    }
    return out;
}

bool isRealFolder(const std::string& path) {
    // lstat looks at the path itself, so a link to a folder is not a real folder. A missing path
    // fails the call and gives false.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::int64_t size(const std::string& path, double timeout) {
    std::optional<std::int64_t> kib = folderSizeWithDu(path, timeout);
    return kib ? *kib * 1024 : 0;
}

std::vector<Candidate> candidates(const std::string& home, double timeout) {
    std::set<std::string> moved;
    // Collected once up front. A recorded source is skipped even when a real folder stands at its
    // path.
    for (const Record& r : records()) moved.insert(r.source);

    std::vector<Candidate> list;
    for (const Target& t : targets()) {
        for (const std::string& path : places(t, home)) {
            if (moved.contains(path) || !isRealFolder(path)) continue;
            Candidate c{t.id, t.title, path, std::nullopt, t.regrows, std::nullopt};
            if (t.isProtected && ::access(path.c_str(), R_OK | X_OK) != 0) {
                c.blocked = "needs permission to read this folder";
            }
            list.push_back(std::move(c));
            // The first usable place wins, so a target is offered at most once and its id stays
            // unique in the list.
            break;
        }
    }

    std::mutex lock;
    // Sized before any worker starts, so each one writes to its own existing slot and nothing is
    // reallocated meanwhile.
    std::vector<std::optional<std::int64_t>> sizes(list.size());
    {
        // The jthreads join when this block ends, so every size is in place before the loop below
        // reads them without the lock. The list must not change while they run, as they read its
        // paths.
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A blocked folder is not measured; its size stays absent and it is still offered with
            // its reason.
            if (list[i].blocked) continue;
            workers.emplace_back([&, i] {
                std::optional<std::int64_t> kib = folderSizeWithDu(list[i].path, timeout);
                std::lock_guard guard(lock);
                if (kib) sizes[i] = *kib * 1024;
            });
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) list[i].bytes = sizes[i];

    // Drops only folders known to be small: 195312 KiB is 199999488 bytes and goes, 195313 KiB is
    // 200000512 and stays. One whose measurement failed or timed out has no size and is kept.
    std::erase_if(list, [](const Candidate& c) { return c.bytes && *c.bytes < worthBytes && !c.blocked; });
    // Unmeasured folders count as 0 and so come last; the stable sort keeps ties in catalogue
    // order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Candidate& a, const Candidate& b) { return a.bytes.value_or(0) > b.bytes.value_or(0); });
    return list;
}

std::string computerName(const fs::path& machineInfo) {
    std::string name;
    if (std::optional<std::string> text = Files::read(machineInfo)) {
        name = EnvironmentFile::value(*text, "PRETTY_HOSTNAME").value_or("");
    }
    if (name.empty()) {
        // One byte less than the buffer is offered, so the last zero remains and the name is
        // terminated even if it was cut short.
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0) name = host;
    }
    if (name.empty()) name = "Mac";
    // The name becomes a single path component; a slash would split it into two folders. "Lab/2"
    // turns into "Lab-2".
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

std::string destination(const std::string& source, const std::string& disk, const std::string& home) {
    // /home/a/.ollama/models becomes .ollama/models, keeping its parent folders on the disk. A
    // source outside the home keeps only its last component.
    const std::string relative =
        source.starts_with(home + "/") ? source.substr(home.size() + 1) : DiskPlaces::lastComponent(source);
    const std::string first = disk + "/" + std::string(machineFolderPrefix) + computerName() + "/" + relative;
    std::string chosen = first;
    // Numbering starts at 2 and is added to the first name each time: models, "models 2", "models
    // 3", never "models 2 3".
    for (int n = 2; Files::exists(chosen); ++n) chosen = first + " " + std::to_string(n);
    return chosen;
}

}  // namespace Relocation
