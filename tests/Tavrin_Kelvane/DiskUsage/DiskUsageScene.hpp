#pragma once
// What the disk-usage tests share: a model whose background work waits in a list until
// the test runs it, a sound sink that records, and small reports built by hand.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageModel.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DiskUsageScene {

struct RecordingSink final : SoundSink {
    std::vector<std::string> played;
    void play(std::string_view name) override { played.emplace_back(name); }
};

// Background work held until `runNext` or `runAll`; the results then come back through
// the event loop as they would from a worker.
struct HeldWork {
    std::deque<std::function<void()>> work;
    void runNext() {
        auto next = std::move(work.front());
        work.pop_front();
        next();
        QCoreApplication::processEvents();
    }
    void runAll() {
        while (!work.empty()) runNext();
    }
};

inline DiskUsage::Volume volume(const std::string& path, const std::string& name, std::int64_t total = 1'000'000'000,
                                std::int64_t free = 400'000'000) {
    DiskUsage::Volume v;
    v.path = path;
    v.name = name;
    v.totalBytes = total;
    v.freeBytes = free;
    v.isInternal = true;
    v.isStartup = path == "/";
    return v;
}

inline DiskUsage::Node node(const std::string& path, std::int64_t bytes, std::vector<DiskUsage::Node> children = {},
                            std::optional<DiskUsage::Lock> lock = std::nullopt) {
    DiskUsage::Node n;
    n.path = path;
    n.name = path.substr(path.find_last_of('/') + 1);
    n.bytes = bytes;
    n.children = std::move(children);
    n.lock = lock;
    return n;
}

inline DiskUsage::Report report(const DiskUsage::Volume& v, DiskUsage::Node root, Date date) {
    DiskUsage::Report r;
    r.volume = v;
    r.root = std::move(root);
    r.date = date;
    r.complete = true;
    r.fullDiskAccess = true;
    return r;
}

// A model over `volumes` whose scans answer `scan` (by default an empty report of the
// volume dated by the model's clock), with its work held and its clock and sounds kept
// by the scene.
struct Scene {
    HeldWork held;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Date now = Clock::fromSecondsSince1970(1'800'000'000);
    std::vector<DiskUsage::Volume> volumes;
    int scans = 0;
    DiskUsageModel::Scan scan;
    std::vector<std::string> revealed;
    std::vector<std::string> opened;
    std::unique_ptr<DiskUsageModel> model;

    explicit Scene(std::vector<DiskUsage::Volume> list, DiskUsageModel::Options options = {}) : volumes(std::move(list)) {
        options.volumes = [this] { return volumes; };
        options.now = [this] { return now; };
        options.home = [] { return std::string("/home/owner"); };
        options.fullDiskAccess = [] { return true; };
        options.userFolders = [] { return false; };
        options.sound = sink;
        options.background = [this](std::function<void()> work) { held.work.push_back(std::move(work)); };
        if (!options.reveal) options.reveal = [this](const std::string& path) { revealed.push_back(path); };
        if (!options.openAddress) options.openAddress = [this](const std::string& a) { opened.push_back(a); };
        options.scan = [this](const std::optional<std::string>& path, const DiskUsage::Volume& v,
                              const DiskUsage::Access& access, double deadline,
                              const std::shared_ptr<DiskUsage::Progress>& progress, const std::string& home) {
            ++scans;
            if (scan) return scan(path, v, access, deadline, progress, home);
            return report(v, node(v.path, 0), now);
        };
        model = std::make_unique<DiskUsageModel>(std::move(options));
    }
};

}  // namespace DiskUsageScene
