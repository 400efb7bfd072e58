#pragma once
// A store folder for benchmarks that read the load as an agent would: a status.json the
// size of a busy machine's, kept fresh while the benchmarks run.

#include "Platform/Clock.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchtools {

// The store folder of this benchmark run, with a status.json the size of a busy
// machine's: 40 processes and 40 AI tasks with long command lines.
class StatusFixture {
public:
    StatusFixture() {
        char pattern[] = "/tmp/tavvan-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("TAVVAN_STORE_DIR", (folder_ + "/store").c_str(), 1);
        snapshot_ = Sampler::measure(0.2, VantorConfig::load());
        ProcessSample model = snapshot_.processes.empty() ? ProcessSample{} : snapshot_.processes.front();
        model.arguments = std::string(300, 'a');
        snapshot_.processes.resize(40, model);
        snapshot_.aiTasks.resize(40, model);
        refresh();
    }
    ~StatusFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Keeps status.json well inside its 5 seconds of freshness.
    void keepFresh() {
        if (Clock::secondsBetween(written_, Clock::now()) > 2) refresh();
    }
    std::string statusFile() const { return VantorStore::statusFile().string(); }

private:
    void refresh() {
        written_ = Clock::now();
        snapshot_.metrics.timestamp = written_;
        VantorStore::saveStatus(snapshot_);
    }
    std::string folder_;
    VantorSnapshot snapshot_;
    Date written_;
};

inline StatusFixture& fixture() {
    static StatusFixture made;
    return made;
}

}  // namespace benchtools
