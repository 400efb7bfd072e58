#pragma once
// How much room the folders take that developers' and AI tools' caches typically fill,
// each with a short note on what it holds and how it is cleaned.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DiskReport {

namespace fs = std::filesystem;

struct Entry {
    // Absolute folder path.
    std::string path;
    // Size in bytes; absent when it was not measured in time.
    std::optional<std::int64_t> bytes;
    // What the folder holds and how it is cleaned.
    std::string note;

    friend bool operator==(const Entry&, const Entry&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("bytes", self.bytes)("note", self.note);
    }
};

// One folder of the report; "~" stands for the home folder.
struct Folder {
    const char* path;
    const char* note;
};

// The folders, in report order for equal sizes. Where a tool keeps its cache in
// another place on Linux than on a Mac, the Linux place is listed.
const std::vector<Folder>& folders();

// Measures the folders that exist under the user's home folder with /usr/bin/du, all
// at once, each within `timeout` seconds, and lists them largest first (an unmeasured
// folder counts as 0, equal sizes keep the order of folders()). An unmeasured folder's
// note ends with " (size not measured in time)". Blocks until every folder is done.
std::vector<Entry> measure(double timeout);
// The same for the home folder `home` with the du at `duProgram`.
std::vector<Entry> measure(double timeout, const fs::path& home, const std::string& duProgram);

}  // namespace DiskReport
