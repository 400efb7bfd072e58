#pragma once
// The records a disk-usage scan produces: the folder tree, big files, advice with the
// kind of each folder, recent growth, the volume and the report that holds them. Only
// the fields read so far are here; the scan fills them.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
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

// The advice class of a folder or file, with its English label and advice.
struct Kind {
    Safety safety = Safety::review;
    std::string what;
    std::string how;

    friend bool operator==(const Kind&, const Kind&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("safety", self.safety)("what", self.what)("how", self.how);
    }
};

// One folder of a scan tree.
struct Node {
    std::string path;
    std::int64_t bytes = 0;
    std::vector<Node> children;  // larger first
    std::optional<Lock> lock;    // present when the folder was not entered (and not counted)

    friend bool operator==(const Node&, const Node&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("bytes", self.bytes)("children", self.children)("lock", self.lock);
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
    std::int64_t bytes = 0;
    Kind kind;

    friend bool operator==(const Advice&, const Advice&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("bytes", self.bytes)("kind", self.kind);
    }
};

// Growth of one folder.
struct Change {
    std::string path;
    std::int64_t bytes = 0;

    friend bool operator==(const Change&, const Change&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("bytes", self.bytes);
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
    std::string format;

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

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("volume", self.volume)("root", self.root)("bigFiles", self.bigFiles)("advice", self.advice)(
            "skipped", self.skipped)("fullDiskAccess", self.fullDiskAccess)("date", self.date)(
            "seconds", self.seconds)("complete", self.complete)("recent", self.recent)(
            "recentSince", self.recentSince);
    }
};

}  // namespace DiskUsage
