#pragma once
// A cleanup model's hands for tests: the preview hands back the items the test set, a run
// records what it was asked and waits until the test lets it end, answered proposals are
// filed in the store of the test, and the clock stands still.

#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CleanupFixture {
    struct Shared {
        std::mutex mutex;
        std::condition_variable opened;
        std::vector<Cleanup::Item> items;
        bool holdRuns = false;
        bool released = false;
        int runs = 0;
        std::vector<std::string> ranIds;
        std::string ranDetail;
        Cleanup::Result result;
        bool userFolders = false;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Whole seconds, as the store keeps dates.
    Date now = std::chrono::floor<std::chrono::seconds>(Clock::now());

    CleanupFixture() = default;
    // A run still held ends, so no worker waits past the test.
    ~CleanupFixture() { release(); }

    CleanupModel::Backend backend() {
        CleanupModel::Backend b;
        auto s = shared;
        b.preview = [s](bool) {
            std::lock_guard lock(s->mutex);
            return s->items;
        };
        b.run = [s](const std::vector<std::string>& ids, const std::string& detail) {
            std::unique_lock lock(s->mutex);
            ++s->runs;
            s->ranIds = ids;
            s->ranDetail = detail;
            s->opened.wait(lock, [&] { return !s->holdRuns || s->released; });
            return s->result;
        };
        b.userFolders = [s] {
            std::lock_guard lock(s->mutex);
            return s->userFolders;
        };
        b.allowUserFolders = [s] {
            std::lock_guard lock(s->mutex);
            s->userFolders = true;
        };
        b.now = [this] { return now; };
        return b;
    }

    void setItems(std::vector<Cleanup::Item> items) {
        std::lock_guard lock(shared->mutex);
        shared->items = std::move(items);
    }
    void release() {
        std::lock_guard lock(shared->mutex);
        shared->released = true;
        shared->opened.notify_all();
    }
    int runs() {
        std::lock_guard lock(shared->mutex);
        return shared->runs;
    }
};

inline Cleanup::Item cleanupItem(std::string id, std::optional<std::int64_t> bytes, bool recommended = false,
                                 std::optional<std::string> skipped = std::nullopt) {
    Cleanup::Item item;
    item.title = id + " cache";
    item.titleRu = "Кэш " + id;
    item.after = "downloaded again";
    item.afterRu = "скачается заново";
    item.paths = {"/home/owner/.cache/" + id};
    item.id = std::move(id);
    item.bytes = bytes;
    item.recommended = recommended;
    item.skipped = skipped;
    if (skipped) item.skippedRu = "занято: " + *skipped;
    return item;
}

// Waits until the model is neither measuring nor running.
inline bool settled(CleanupModel& model, double seconds = eventPatience) {
    return pumpUntil([&] { return !model.measuring() && !model.running(); }, seconds);
}
