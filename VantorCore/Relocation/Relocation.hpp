#pragma once
// Moving big folders to an external disk: the folders offered, the disks that can take
// them, and the record of each folder moved (relocations.json). Only what is read so
// far is here.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Relocation {

// One folder moved to an external disk, as the records file keeps it.
struct Record {
    std::string id;
    std::string title;
    std::string source;       // the folder's place on this machine
    std::string destination;  // its place on the disk
    std::string volumeName;
    std::int64_t bytes = 0;
    Date date;
    bool regrows = false;
    bool fallback = false;    // an empty folder on this machine stands in while the disk is away

    friend bool operator==(const Record&, const Record&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("source", self.source)("destination", self.destination)(
            "volumeName", self.volumeName)("bytes", self.bytes)("date", self.date)("regrows", self.regrows)(
            "fallback", self.fallback);
    }
};

// One folder offered for moving.
struct Candidate {
    std::string id;
    std::string title;
    std::string path;
    std::optional<std::int64_t> bytes;
    bool regrows = false;                // a cache that builds again
    std::optional<std::string> blocked;  // why it cannot be moved now

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// One external disk that may take a move.
struct Disk {
    std::string path;
    std::string name;
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;
    std::string format;
    bool encrypted = false;
    std::optional<std::string> problem;  // why it cannot be used

    friend bool operator==(const Disk&, const Disk&) = default;
};

}  // namespace Relocation
