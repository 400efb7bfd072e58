// Sizes of the preview's items: items of many paths one path after the other (plain
// files from their blocks, folders with du), the others all paths at once.

#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace Cleanup {

namespace {

// Items with more paths than this are measured serially.
constexpr std::size_t serialAbove = 50;
constexpr double serialFolderTimeout = 20;
constexpr std::int64_t kibibyte = 1024;

std::int64_t serialSize(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return static_cast<std::int64_t>(st.st_blocks) * 512;
    return folderSizeWithDu(path, serialFolderTimeout).value_or(0) * kibibyte;
}

struct Pair {
    std::size_t item;
    const std::string* path;
};

// Runs `measureOne` over every pair on as many threads as the machine runs at once.
std::vector<std::optional<std::int64_t>> measureAll(const std::vector<Pair>& pairs, double timeout) {
    std::vector<std::optional<std::int64_t>> sizes(pairs.size());
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < pairs.size(); i = next++) {
            std::optional<std::int64_t> kib = folderSizeWithDu(*pairs[i].path, timeout);
            std::lock_guard guard(lock);
            if (kib) sizes[i] = *kib * kibibyte;
        }
    };
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, pairs.size());
    std::vector<std::jthread> running;
    for (std::size_t t = 1; t < threads; ++t) running.emplace_back(worker);
    worker();
    return sizes;
}

}  // namespace

void measure(std::vector<Item>& items, double timeout) {
    for (Item& item : items) {
        if (item.bytes || item.paths.size() <= serialAbove) continue;
        std::int64_t sum = 0;
        for (const std::string& path : item.paths) sum += serialSize(path);
        item.bytes = sum;
    }
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].bytes) continue;
        for (const std::string& path : items[i].paths) pairs.push_back({i, &path});
    }
    if (pairs.empty()) return;
    const std::vector<std::optional<std::int64_t>> sizes = measureAll(pairs, timeout);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (!sizes[p]) continue;
        std::optional<std::int64_t>& bytes = items[pairs[p].item].bytes;
        bytes = bytes.value_or(0) + *sizes[p];
    }
}

}  // namespace Cleanup
