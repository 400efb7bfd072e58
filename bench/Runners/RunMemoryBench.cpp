// The peak resident memory of `tavvan run --prefer-remote -- true` while it sends a git
// work copy of 200 MB in 2,000 files to an empty lending machine on loopback that asks
// for every file; beside it the same command run here (`tavvan run -- true`). Both in a
// data directory and XDG folders of the benchmark's own.

#include "BenchReceiver.hpp"
#include "GitWorkCopy.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "BenchState.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace runMemoryBench {
namespace {

namespace fs = std::filesystem;

// The last line the tool wrote to its error stream, kept in `file`.
std::string lastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) last = line;
    return last;
}

// The tool's peak resident memory in KiB, read from its own status file while it runs:
// what wait4 reports would also hold this process's peak, as the program is started
// from a child that shares this process's memory until its exec. Its error stream goes
// to `errors`. A run past ten minutes is killed: -1.
long runIn(const fs::path& folder, const std::string& arguments, const fs::path& errors) {
    std::string line = "cd '" + folder.string() + "' && exec '" TAVVAN_BINARY "' " + arguments + " > /dev/null 2> '" +
                       errors.string() + "'";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    long peak = 0;
    for (;;) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        while (status >> key) {
            if (key != "VmHWM:") continue;
            long kib = 0;
            if (status >> kib) peak = std::max(peak, kib);
            break;
        }
        int ended = 0;
        if (::waitpid(pid, &ended, WNOHANG) == pid) return peak;
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// What the tool found when it ran the job here without a word: the switch and the offer it
// decides by, as they are after the run.
std::string whyHere(const std::string& runner) {
    std::string why = "tavvan ran the job on this Mac without a word; sending to a free Mac is ";
    why += RunnersConfig::load().active() ? "on" : "off (the runner settings did not reach the tool)";
    const Date now = Clock::now();
    const std::vector<RunnerOffer> offers = JobQueue::loadRunners(now);
    const auto offer = std::find_if(offers.begin(), offers.end(), [&](const RunnerOffer& o) { return o.id == runner; });
    if (offer == offers.end()) return why + ", and the queue holds no offer of the runner";
    return why + ", and the runner's offer is " + (offer->isFree(now) ? "free" : "not free") + " (" + offer->reason.value_or("no reason") + ", seen " +
           std::to_string(static_cast<long long>(Clock::secondsSince1970(now) - Clock::secondsSince1970(offer->seen))) +
           " s before)";
}

void BM_TavvanRunSendingPeakMemory(benchmark::State& state) {
    static benchrunner::GitWorkCopy copy("runner-memory-bench", 2000, 100'000);
    benchrunner::stateFolders(copy);
    long peak = 0;
    for (auto _ : state) {
        benchrunner::freshQueue();
        fs::path into = copy.folder() / "received";
        fs::remove_all(into);
        fs::create_directories(into);
        benchrunner::Receiver receiver(into);
        RunnersConfig{true, {receiver.target()}}.save();
        RunnerOffer offer;
        offer.id = receiver.target().macID;
        offer.name = receiver.target().name;
        offer.free = true;
        offer.seen = Clock::now();
        offer.reason = "free";
        JobQueue::saveRunners({offer});
        const fs::path errors = copy.folder() / "tavvan-errors.txt";
        peak = runIn(copy.copy(), "run --prefer-remote -- true", errors);
        // Why, in the tool's words (it says where the job went) or the receiver's.
        std::string why;
        if (peak < 0) why = "the job was not sent: tavvan run did not end within ten minutes";
        else if (!receiver.failure().empty()) why = "the job was not sent: the receiver " + receiver.failure();
        else if (!fs::exists(into / "d199" / "f1999.c")) {
            const std::string said = lastLine(errors);
            why = "the job was not sent: " + (said.empty() ? whyHere(offer.id) : said);
        }
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_TavvanRunSendingPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TavvanRunHerePeakMemory(benchmark::State& state) {
    static benchrunner::GitWorkCopy copy("runner-memory-here-bench", 1, 10);
    benchrunner::stateFolders(copy);
    long peak = 0;
    for (auto _ : state) {
        benchrunner::freshQueue();
        peak = runIn(copy.copy(), "run -- true", copy.folder() / "tavvan-errors.txt");
        if (peak < 0) {
            state.SkipWithError("tavvan run did not end within ten minutes");
            break;
        }
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_TavvanRunHerePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runMemoryBench
