// The lending side on loopback, with the guest command under the built tool's `run`:
// a guest `true` on an unchanged work copy, the whole exchange, median of 20, beside the
// tool's own `run -- true` here; and the re-dispatch of an unchanged 200 MB copy of 2,000
// files from job.start reaching this machine to job.started (nothing sent) beside
// `find W -printf '%s\n'`.

#include "BenchState.hpp"
#include "GitWorkCopy.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "TermCore/Runners/RunnerHost.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace runnerHostBench {
namespace {

namespace fs = std::filesystem;

// A runner host behind a listener on 127.0.0.1, fed as the remote gateway feeds it.
class Served {
public:
    // The host is made before the thread starts, so the first frame already finds it. The seams
    // give fixed answers about peers and about this machine, so a run does not depend on stored
    // permissions or on whether anyone sits here.
    explicit Served(fs::path root) {
        RunnerHost::Seams seams;
        seams.launcher = [](const GuestLaunch::Launch& l) { return GuestLaunch::underRun(l, TAVVAN_BINARY); };
        seams.permitted = [](const std::string&) { return true; };
        seams.deviceName = [](const std::string&) { return std::string("Bench"); };
        seams.hostAllowed = [](const std::string&) { return true; };
        // 3600 idle seconds are 60 minutes against a threshold of 5, on mains power with the lid
        // open, so the machine counts as left alone throughout a run.
        seams.lendInputs = [] {
            LendInputs away;
            away.idleSeconds = 3600;
            away.onAC = away.lidOpen = away.allowed = true;
            away.idleThresholdMinutes = 5;
            return away;
        };
        seams.footprint = [](const std::vector<std::int32_t>&) { return std::uint64_t{0}; };
        seams.capabilities = [] { return std::vector<std::string>{}; };
        seams.machineName = [] { return std::string("B"); };
        seams.guestCeilingMB = [] { return std::int64_t{0}; };
        seams.isGuestProcess = [](const GuestJob&) { return false; };
        host = RunnerHost::make(std::move(root), std::move(seams));
        // Takes a single connection, so each Served fits one client. When accept fails the thread
        // ends with channel_ still null, which the destructor allows for.
        thread_ = std::thread([this] {
            int fd = listener_.accept();
            if (fd < 0) return;
            channel_ = Remote::SecureChannel::tcpChannel(Remote::TcpConnection::accepted(fd), Remote::NoiseIK::Role::responder,
                                                         key_, std::nullopt, queue_, Remote::LinkFlavor::main);
            // This callback and onEvent are set before start(), so no frame can come in without a
            // handler. Whatever peer connects is accepted under the name B, the same name target()
            // gives.
            channel_->authorize = [](const std::string&, const std::string&) {
                return std::optional<std::string>(R"({"name":"B","version":1})");
            };
            channel_->onEvent = [this](Remote::SecureChannel::Event e) {
                if (e.kind != Remote::SecureChannel::Event::Kind::frame) return;
                const std::string key = channel_->peerStaticKey().value_or("");
                // The stamp is taken before the host handles the message, so the host's whole work
                // on job.start falls inside the time measured from it.
                if (e.frame.kind == Term::TermFrame::Kind::control && e.frame.message.op == RemoteOp::jobStart)
                    startArrived = std::chrono::steady_clock::now();
                if (e.frame.kind == Term::TermFrame::Kind::control && RemoteOp::isRunner(e.frame.message.op))
                    host->handle(e.frame.message, channel_, key);
                else if (e.frame.kind == Term::TermFrame::Kind::input)
                    host->receiveBytes(e.frame.session, e.frame.bytes, key);
            };
            channel_->start();
        });
    }
    // The order matters: the listener is closed before the join because the thread may still wait
    // in accept, and only after the join is channel_ no longer written by it. The empty task
    // posted last makes the destructor wait for the queue the channel was given, before the
    // members its callbacks use are destroyed.
    ~Served() {
        listener_.close();
        thread_.join();
        host->stop(1);
        if (channel_) channel_->close();
        std::promise<void> drained;
        queue_->post([&] { drained.set_value(); });
        drained.get_future().wait();
    }
    RunnerTarget target() const {
        return {"bench", "B", {key_.publicKey()}, "127.0.0.1:" + std::to_string(listener_.port())};
    }
    std::shared_ptr<RunnerHost> host;
    // When the latest job.start reached this machine; read after its job.started.
    std::atomic<std::chrono::steady_clock::time_point> startArrived{};

private:
    // Port 0 lets the system pick a free port, which target() then reads back, so one Served does
    // not collide with another.
    Remote::TcpListener listener_{"127.0.0.1", 0};
    Crypto::X25519Key key_ = Crypto::X25519Key::generate();
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("bench-host");
    std::shared_ptr<Remote::SecureChannel> channel_;
    std::thread thread_;
};

// Must name files just as GitWorkCopy writes them, relative to its copy folder: file 205 is
// d5/f205.c, since 205 % 200 is 5. A change to the pattern there has to be made here too.
std::vector<std::string> filesOf(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("d" + std::to_string(i % 200) + "/f" + std::to_string(i) + ".c");
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GuestTrueOnAnUnchangedCopy(benchmark::State& state) {
    static benchrunner::GitWorkCopy copy("runner-host-bench-true", 20, 1000);
    // The folders are set by the first call in the process and later calls change nothing, so the
    // copy is static to keep its folder until exit. The call comes before Served because setenv
    // must not run beside other threads that read the environment.
    benchrunner::stateFolders(copy);
    Served served(copy.folder() / "runner");
    RunnerClient client(served.target(), Crypto::X25519Key::generate(), std::nullopt, "A");
    int n = 0;
    // This untimed run carries the 20 files over, so the timed runs below find them there and
    // measure an exchange without file contents.
    client.run({"T-0", "bench", "true", 60, {}, "repo"}, copy.copy(), filesOf(20), copy.folder() / "results", {});
    for (auto _ : state) {
        benchrunner::freshQueue();
        auto start = std::chrono::steady_clock::now();
        RunnerJobResult r = client.run({"T-" + std::to_string(++n), "bench", "true", 60, {}, "repo"}, copy.copy(),
                                       filesOf(20), copy.folder() / "results", {});
        state.SetIterationTime(secondsSince(start));
        // A nonzero sentCount means the copy was not taken as unchanged, and the time would then
        // include sending files.
        if (r.outcome != RunnerOutcome::done || client.sentCount() != 0) state.SkipWithError("the guest job did not end done");
    }
}
BENCHMARK(BM_GuestTrueOnAnUnchangedCopy)->UseManualTime()->Iterations(20)->Repetitions(1)->Unit(benchmark::kMillisecond);

void BM_LocalRunTrue(benchmark::State& state) {
    static benchrunner::GitWorkCopy copy("runner-host-bench-local", 1, 10);
    benchrunner::stateFolders(copy);
    // TAVVAN_BINARY has to be a string literal, as it is joined to its neighbours at compile time.
    // The time taken includes starting the shell that std::system uses.
    std::string line = "cd '" + copy.copy().string() + "' && '" TAVVAN_BINARY "' run -- true";
    for (auto _ : state) {
        benchrunner::freshQueue();
        auto start = std::chrono::steady_clock::now();
        int status = std::system(line.c_str());
        state.SetIterationTime(secondsSince(start));
        if (status != 0) state.SkipWithError("tavvan run failed");
    }
}
BENCHMARK(BM_LocalRunTrue)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Made on first use and shared by the re-dispatch and the find benchmark, so both walk the same
// 2,000 files of 100,000 bytes and either can be run alone.
const benchrunner::GitWorkCopy& bigCopy() {
    static benchrunner::GitWorkCopy copy("runner-host-bench-big", 2000, 100'000);
    return copy;
}

// client.run returns only when the job is over, so it runs on a second thread while this one waits
// for the running state. Sender and host share this process, so one steady clock serves both ends
// of the measured span.
void BM_RedispatchUnchangedCopyToStarted(benchmark::State& state) {
    const benchrunner::GitWorkCopy& copy = bigCopy();
    benchrunner::stateFolders(copy);
    Served served(copy.folder() / "runner");
    RunnerClient client(served.target(), Crypto::X25519Key::generate(), std::nullopt, "A");
    // Fills the empty host with the 200 MB, untimed; without it the first iteration would send
    // every file.
    client.run({"R-0", "bench", "true", 60, {}, "repo"}, copy.copy(), filesOf(2000), copy.folder() / "results", {});
    int n = 0;
    for (auto _ : state) {
        benchrunner::freshQueue();
        // Set when the job runs there, or when the run ended without it.
        std::promise<void> started;
        // Both the running state and the end of the run call reached(), and a second set_value on
        // the promise would throw.
        std::once_flag once;
        auto reached = [&] { std::call_once(once, [&] { started.set_value(); }); };
        RunnerJobHandlers handlers;
        handlers.state = [&](RemoteState s) {
            if (s == RemoteState::running) reached();
        };
        // The manifest is the sender's work; the host's part starts with job.start.
        auto run = std::async(std::launch::async, [&] {
            RunnerJobResult result = client.run({"R-" + std::to_string(++n), "bench", "true", 60, {}, "repo"}, copy.copy(),
                                                filesOf(2000), copy.folder() / "results", handlers);
            // A run that is refused or fails never reports running; this call keeps the wait below
            // from blocking forever.
            reached();
            return result;
        });
        started.get_future().wait();
        // Read before run.get(), so the job's own run and its ending stay out of the time.
        state.SetIterationTime(secondsSince(served.startArrived.load()));
        RunnerJobResult r = run.get();
        if (r.outcome != RunnerOutcome::done || client.sentCount() != 0) state.SkipWithError("files were sent again");
    }
}
BENCHMARK(BM_RedispatchUnchangedCopyToStarted)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FindSizes(benchmark::State& state) {
    const benchrunner::GitWorkCopy& copy = bigCopy();
    // Printing sizes makes find look up the metadata of each entry without reading contents. The
    // doubled backslash leaves the newline escape for find to interpret.
    std::string line = "find '" + copy.copy().string() + "' -printf '%s\\n' > /dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(line.c_str());
        state.SetIterationTime(secondsSince(start));
        if (status != 0) state.SkipWithError("find failed");
    }
}
BENCHMARK(BM_FindSizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runnerHostBench
