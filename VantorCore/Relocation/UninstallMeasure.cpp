/*
 * Measures many paths in parallel by letting a few threads draw indexes from one shared counter
 * until the paths run out. Each size lands in the slot of its path's index, so the results keep
 * the input order whichever du finishes first. measureApps relies on that order to hand the sizes
 * back to the apps.
 */
#include "VantorCore/Relocation/UninstallMeasure.hpp"

#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace Uninstall {

namespace {

// du runs at once: enough to hide each one's waiting, few enough for a small machine.
constexpr unsigned mostAtOnce = 8;

}  // namespace

std::vector<std::optional<std::int64_t>> sizesOf(const std::vector<std::string>& paths, double timeout) {
    std::vector<std::optional<std::int64_t>> slots(paths.size());
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            std::optional<std::int64_t> kib = folderSizeWithDu(paths[i], timeout);
            std::lock_guard<std::mutex> held(lock);
            if (kib) slots[i] = *kib * 1024;
        }
    };
    // hardware_concurrency may report 0, hence the lower bound of 1. The calling thread works too,
    // so the pool gets one thread fewer: 3 paths on 4 cores give 3 workers, 2 of them started
    // here.
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(paths.size(), std::max(1u, std::min(mostAtOnce, std::thread::hardware_concurrency()))));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return slots;
}

void measureApps(std::vector<App>& apps, double timeout) {
    std::vector<std::string> paths;
    for (const App& app : apps) paths.push_back(app.path);
    const std::vector<std::optional<std::int64_t>> sizes = sizesOf(paths, timeout);
    for (std::size_t i = 0; i < apps.size(); ++i) apps[i].bytes = sizes[i];
}

}  // namespace Uninstall
