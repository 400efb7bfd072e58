// What an agent waits for one question to the running tool server: a request line
// written to `tavvan mcp`, its reply line read back. `system_status` answers from a
// fresh status.json; `ping` beside it is the protocol's own cost in the same run. Each
// gives the median and 99th percentile of its calls.

#include "BusyStatus.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One `tavvan mcp` for the whole run, spoken to over two pipes.
class RunningServer {
public:
    RunningServer() {
        benchtools::fixture();  // the store folder first: the server inherits its place
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char program[] = TAVVAN_BINARY;
        char word[] = "mcp";
        char* argv[] = {program, word, nullptr};
        if (::posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toServer_ = in[1];
        fromServer_ = out[0];
        ask(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    }
    ~RunningServer() {
        ::close(toServer_);
        ::close(fromServer_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    // Sends one request line and reads its one reply line; false when the server is gone.
    bool ask(const std::string& request) {
        const std::string line = request + "\n";
        if (::write(toServer_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        reply_.clear();
        char buffer[65536];
        while (reply_.empty() || reply_.back() != '\n') {
            const ssize_t got = ::read(fromServer_, buffer, sizeof buffer);
            if (got <= 0) return false;
            reply_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    std::size_t replySize() const { return reply_.size(); }

private:
    pid_t pid_ = 0;
    int toServer_ = -1;
    int fromServer_ = -1;
    std::string reply_;
};

RunningServer& server() {
    static RunningServer running;
    return running;
}

// The median and 99th percentile of one round trip, in milliseconds.
struct Spread {
    double median = 0;
    double p99 = 0;
};

Spread spreadOf(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
    return {at(0.5), at(0.99)};
}

Spread pingSpread;  // the reference, measured first

Spread roundTrips(benchmark::State& state, const std::string& request) {
    ::signal(SIGPIPE, SIG_IGN);
    server();
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        benchtools::fixture().keepFresh();
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        if (!server().ask(request)) {
            state.SkipWithError("the tool server ended");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    const Spread spread = spreadOf(std::move(ms));
    state.counters["reply_bytes"] = static_cast<double>(server().replySize());
    state.counters["median_ms"] = spread.median;
    state.counters["p99_ms"] = spread.p99;
    return spread;
}

void BM_MCPPing(benchmark::State& state) { pingSpread = roundTrips(state, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"); }

// Beside ping's figures: what the tool itself adds to the protocol's own cost.
void BM_MCPSystemStatus(benchmark::State& state) {
    const Spread ours = roundTrips(
        state, R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"system_status","arguments":{}}})");
    state.counters["ping_median_ms"] = pingSpread.median;
    state.counters["ping_p99_ms"] = pingSpread.p99;
    if (pingSpread.p99 > 0) state.counters["p99_ratio"] = ours.p99 / pingSpread.p99;
}

}  // namespace

// 200 calls each, as an agent's session might make.
BENCHMARK(BM_MCPPing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_MCPSystemStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
