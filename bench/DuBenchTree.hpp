#pragma once
// The disk benchmarks' tree of 500,000 files, made once under $TMPDIR (or /tmp) as
// tavrin-du-bench and kept for later runs; TAVRIN_DU_BENCH_TREE names another folder. The
// same tree can be made anywhere else (a loop-mounted image: DuBenchLoop.hpp).

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace duBench {

namespace fs = std::filesystem;

inline void writeBenchFile(const fs::path& file, std::size_t bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static const std::string block(8192, 'x');
    if (bytes > 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, block.data(), std::min(bytes, block.size()));
    }
    ::close(fd);
}

// 500,000 files under `base`: 400 folders of 1,000 small files, one folder of 50,000, a chain
// of 500 folders with 100 files each, and every tenth file of the first 100 folders linked
// again into a folder of links. Made once: a finished tree holds `.complete`.
inline void makeDuBenchTree(const fs::path& base) {
    if (fs::exists(base / ".complete")) return;
    fs::remove_all(base);
    for (int d = 0; d < 400; ++d) {
        const fs::path folder = base / "wide-and-many" / ("d" + std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < 1000; ++f) writeBenchFile(folder / ("f" + std::to_string(f)), static_cast<std::size_t>(f % 9) * 1000);
    }
    fs::create_directories(base / "one-wide");
    for (int f = 0; f < 50000; ++f) writeBenchFile(base / "one-wide" / ("w" + std::to_string(f)), 100);
    fs::path deep = base / "deep";
    for (int level = 0; level < 500; ++level) {
        deep /= "l";
        fs::create_directories(deep);
        for (int f = 0; f < 100; ++f) writeBenchFile(deep / ("f" + std::to_string(f)), 500);
    }
    fs::create_directories(base / "links");
    for (int d = 0; d < 100; ++d) {
        for (int f = 0; f < 1000; f += 10) {
            std::error_code ignored;
            fs::create_hard_link(base / "wide-and-many" / ("d" + std::to_string(d)) / ("f" + std::to_string(f)),
                                 base / "links" / ("d" + std::to_string(d) + "-" + std::to_string(f)), ignored);
        }
    }
    writeBenchFile(base / ".complete", 0);
}

// The tree under $TMPDIR (or /tmp) as tavrin-du-bench, or in the folder TAVRIN_DU_BENCH_TREE names.
inline const std::string& duBenchTree() {
    static const std::string root = [] {
        if (const char* named = std::getenv("TAVRIN_DU_BENCH_TREE")) return std::string(named);
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrin-du-bench";
    }();
    static const bool made = [] {
        makeDuBenchTree(root);
        return true;
    }();
    (void)made;
    return root;
}

}  // namespace duBench

using duBench::duBenchTree;
using duBench::makeDuBenchTree;
