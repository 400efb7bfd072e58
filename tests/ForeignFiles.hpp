#pragma once
// What someone may put in a document's place that is no document: a pipe, a folder, a
// link to /dev/zero and a file far larger than any document. Each is made at a path
// and recognised afterwards wherever it was moved, so a test can tell it was kept.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace foreign {

namespace fs = std::filesystem;

enum class Kind { pipe, folder, deviceLink, outsize };
inline constexpr std::array<Kind, 4> allKinds{Kind::pipe, Kind::folder, Kind::deviceLink, Kind::outsize};

// The size of the outsize file: it holds a few bytes and then a hole, so making it costs
// nothing.
inline constexpr std::uint64_t outsizeBytes = 100'000'000;
inline const std::string mark = "kept\n";

inline std::string nameOf(Kind kind) {
    switch (kind) {
    case Kind::pipe: return "a pipe";
    case Kind::folder: return "a folder";
    case Kind::deviceLink: return "a link to /dev/zero";
    case Kind::outsize: return "a 100 MB file";
    }
    return "?";
}

// Makes `kind` at `path` (its folder is made too); false when it could not be made.
inline bool make(Kind kind, const fs::path& path) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    switch (kind) {
    case Kind::pipe: return ::mkfifo(path.c_str(), 0600) == 0;
    case Kind::folder: {
        if (!fs::create_directory(path, error)) return false;
        std::ofstream(path / "inside") << mark;
        return true;
    }
    case Kind::deviceLink: return ::symlink("/dev/zero", path.c_str()) == 0;
    case Kind::outsize: {
        std::ofstream(path) << mark;
        return ::truncate(path.c_str(), static_cast<off_t>(outsizeBytes)) == 0;
    }
    }
    return false;
}

// True when `path` is `kind` as make() left it.
inline bool is(Kind kind, const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    auto firstBytes = [](const fs::path& file) {
        std::string text(mark.size(), '\0');
        std::ifstream(file).read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    };
    switch (kind) {
    case Kind::pipe: return S_ISFIFO(st.st_mode);
    case Kind::folder: return S_ISDIR(st.st_mode) && firstBytes(path / "inside") == mark;
    case Kind::deviceLink: {
        std::error_code error;
        return S_ISLNK(st.st_mode) && fs::read_symlink(path, error) == "/dev/zero";
    }
    case Kind::outsize:
        return S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == outsizeBytes &&
               firstBytes(path) == mark;
    }
    return false;
}

// Where `kind`, made at `path`, is now: at `path` itself or set aside beside it
// ("NAME.bad-…"). Empty when it is gone.
inline std::vector<fs::path> keptAt(Kind kind, const fs::path& path) {
    std::vector<fs::path> found;
    if (is(kind, path)) found.push_back(path);
    std::error_code error;
    const std::string aside = path.filename().string() + ".bad-";
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        if (entry.path().filename().string().rfind(aside, 0) == 0 && is(kind, entry.path()))
            found.push_back(entry.path());
    }
    return found;
}

}  // namespace foreign
