#pragma once
// The tree the move benchmarks carry: `files` files of `kib` KiB, 1,000 to a folder, the
// folders 100 to a parent, with contents that differ from file to file; written once under
// $TMPDIR (or /tmp) as tavrin-relocation-bench/<files>x<KiB>, synced as an old folder is,
// and kept for later runs.

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace relocationTree {

inline std::string benchRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrin-relocation-bench";
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (!bytes.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    }
    ::close(fd);
}

inline std::filesystem::path tree(long files, long kib) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(benchRoot()) / (std::to_string(files) + "x" + std::to_string(kib));
    if (fs::exists(base / "complete")) return base;
    fs::remove_all(base);
    std::string block(static_cast<std::size_t>(kib) * 1024, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (long f = 0; f < files; ++f) {
        const fs::path folder = base / "home" / "src" / ("g" + std::to_string(f / 100000)) / ("d" + std::to_string(f / 1000));
        if (f % 1000 == 0) fs::create_directories(folder);
        if (!block.empty()) std::memcpy(block.data(), &f, sizeof f);
        writeFile(folder / ("f" + std::to_string(f)), block);
    }
    ::sync();
    writeFile(base / "complete", "");
    return base;
}

}  // namespace relocationTree
