// The first dispatch of a 200 MB work copy of 2,000 files to an empty receiver that places
// every file beneath its folder (digest checked) over a real secure channel on loopback,
// timed from the run to job.started; beside it the same tree through tar and socat into a
// folder, once as it is and once with sha256sum checking it after. One iteration each: a
// cold receiver is the point.

#include "../RunFolder.hpp"
#include "BenchReceiver.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/RunnerClient.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace runnerSendBench {
namespace {

namespace fs = std::filesystem;
using Term::TermFrame;
using Term::TermMessage;

constexpr int fileCount = 2000;
constexpr std::size_t fileBytes = 100'000;

// The copy and its sums, made once and removed with everything in it at the end.
fs::path scratch() {
    static benchtools::RunFolder run("runner-bench-");
    static fs::path folder = [] {
        fs::path f = run.path();
        fs::create_directories(f / "copy");
        std::mt19937_64 random(7);
        std::string bytes(fileBytes, '\0');
        for (int i = 0; i < fileCount; ++i) {
            for (char& c : bytes) c = static_cast<char>(random());
            fs::path file = f / "copy" / ("d" + std::to_string(i % 40)) / ("f" + std::to_string(i));
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        }
        std::string sums = "cd '" + (f / "copy").string() + "' && find . -type f -print0 | xargs -0 sha256sum > '" +
                           (f / "sums").string() + "'";
        if (std::system(sums.c_str()) != 0) std::abort();
        return f;
    }();
    return folder;
}

std::vector<std::string> files() {
    std::vector<std::string> out;
    for (int i = 0; i < fileCount; ++i) out.push_back("d" + std::to_string(i % 40) + "/f" + std::to_string(i));
    return out;
}

double dispatchSeconds = 0;  // the last first dispatch's, for the ratio beside tar and socat

void BM_RunnerFirstDispatch(benchmark::State& state) {
    fs::path top = scratch();
    for (auto _ : state) {
        fs::path into = top / "received";
        fs::remove_all(into);
        fs::create_directories(into);
        benchrunner::Receiver receiver(into);
        RunnerClient client(receiver.target(), Crypto::X25519Key::generate(), std::nullopt, "bench");
        // Set when the job runs there, or when the run ended without it.
        std::promise<void> started;
        std::once_flag once;
        auto reached = [&] { std::call_once(once, [&] { started.set_value(); }); };
        RunnerJobHandlers handlers;
        handlers.state = [&](RemoteState s) {
            if (s == RemoteState::running) reached();
        };
        auto begin = std::chrono::steady_clock::now();
        auto run = std::async(std::launch::async, [&] {
            RunnerJobResult result =
                client.run({"B-1", "bench", "true", 60, {}, "k"}, top / "copy", files(), top / "results", handlers);
            reached();
            return result;
        });
        started.get_future().wait();
        dispatchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(dispatchSeconds);
        if (run.get().outcome != RunnerOutcome::done) {
            std::string why = receiver.failure().empty() ? "" : ": the receiver " + receiver.failure();
            state.SkipWithError(("the job did not end done" + why).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * static_cast<std::int64_t>(fileBytes));
}
BENCHMARK(BM_RunnerFirstDispatch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The tree through tar and socat on loopback into `into`, checked there by sha256sum when
// `check`; the seconds it took, or nothing when one of them failed.
std::optional<double> tarSocat(const fs::path& top, const fs::path& into, bool check) {
    fs::remove_all(into);
    fs::create_directories(into);
    std::string port = std::to_string(40000 + ::getpid() % 20000);
    std::string line = "socat -u TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr - | tar -C '" + into.string() +
                       "' -xf - & sleep 0.2; tar -C '" + (top / "copy").string() + "' -cf - . | socat -u - TCP:127.0.0.1:" +
                       port + "; wait";
    if (check) line += "; cd '" + into.string() + "' && sha256sum --quiet -c '" + (top / "sums").string() + "'";
    auto begin = std::chrono::steady_clock::now();
    int status = std::system(line.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() - 0.2;
    if (status != 0) return std::nullopt;
    return seconds;
}

// `tar c | socat` into `socat | tar x`, and the same with the received tree checked by
// sha256sum after it, as the receiver here checks every file's digest; each beside the
// first dispatch's time, with their ratio.
void tarSocatBeside(benchmark::State& state, bool check) {
    fs::path top = scratch();
    for (auto _ : state) {
        std::optional<double> seconds = tarSocat(top, top / "untarred", check);
        if (!seconds) {
            state.SkipWithError(check ? "tar, socat or sha256sum failed" : "tar or socat failed");
            break;
        }
        state.SetIterationTime(*seconds);
        state.counters["dispatch_ms"] = dispatchSeconds * 1000;
        state.counters["tar_socat_ms"] = *seconds * 1000;
        if (*seconds > 0 && dispatchSeconds > 0) state.counters["dispatch_ratio"] = dispatchSeconds / *seconds;
    }
    fs::remove_all(top / "untarred");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * static_cast<std::int64_t>(fileBytes));
}

void BM_TarSocat(benchmark::State& state) { tarSocatBeside(state, false); }
void BM_TarSocatSha256Check(benchmark::State& state) { tarSocatBeside(state, true); }
BENCHMARK(BM_TarSocat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarSocatSha256Check)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runnerSendBench

BENCHMARK_MAIN();
