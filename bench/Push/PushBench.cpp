// A push to 50 paired devices through a relay on this machine that answers each request
// after 200 ms, beside curl: the wall time of one post against one `curl` request to the
// same address, and its CPU time against `curl --parallel` of the same 50 bodies. Then an
// idle tick of the live-activity notifier (nothing shown, no device with live activities)
// beside `cat devices.json push.json`.

#include "FakeRelayProcess.hpp"
#include "LinkCore/LiveNotifier.hpp"
#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "ProgramRun.hpp"
#include "RunFolder.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/resource.h>

namespace {

// Shared by the registrations, the curl argument list and the drain counts, which have to agree.
// The 50 given to --parallel-max is written out separately and has to follow it.
constexpr int devices = 50;

// User and system time together: 1.25 s and 0.5 s give 1 whole second plus 750000 microseconds, so
// 1.75. RUSAGE_CHILDREN counts only children already waited for, which holds here because
// runProgram returns after wait4.
double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void run(const std::vector<std::string>& arguments) { benchtools::runProgram(arguments); }

// A remote folder with 50 paired phones registered for pushes, and the relay, made once.
struct Setup {
    // Declared before the relay, so it is constructed first and destroyed after it.
    benchtools::RunFolder folder{"tavrin-push-bench-"};
    std::unique_ptr<FakeRelayProcess> relay;
    std::string url, bearer, body;

    // The order matters: the folder override comes before the other RemoteIdentity calls, the
    // devices are saved before their registrations, and the relay's base is set before the URL
    // that curl will use is asked for.
    Setup() {
        const std::filesystem::path remote = folder.path() / "remote";
        RemoteIdentity::setFolderOverride(remote);
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::macID();
        RemoteIdentity::relayToken();
        std::vector<RemoteIdentity::Device> paired;
        std::vector<std::pair<std::string, RemotePushRegistration>> registrations;
        for (int i = 0; i < devices; ++i) {
            Crypto::X25519Key identity = Crypto::X25519Key::generate();
            paired.push_back({"phone " + std::to_string(i), {identity.publicKey()}, RemoteIdentity::now(), std::nullopt});
            RemotePushRegistration r;
            r.token = "token-" + std::to_string(i);
            r.key = Base64::encoded(PushBox::newKey());
            r.environment = "production";
            // The remainder of i by 3 picks the language, so 50 devices give 17 "ru", 17 "he" and
            // 16 "en", and a post has to serve all three.
            r.language = i % 3 == 0 ? "ru" : i % 3 == 1 ? "he" : "en";
            r.power = true;
            registrations.emplace_back(Remote::base64URLEncoded(identity.publicKey()), r);
        }
        RemoteIdentity::saveDevices(paired);
        // The id is the base64url form of the public key saved with the device just above, which
        // is what ties a registration to its phone.
        for (auto& [id, r] : registrations) PushNotifier::registerDevice(r, id);
        relay = std::make_unique<FakeRelayProcess>(std::vector<std::filesystem::path>{remote});
        Remote::VantorRelayURL::setBase(relay->base);
        relay->command("delay 200");
        url = PushBox::relayURL(RemoteIdentity::macID());
        bearer = "Authorization: Bearer " + RemoteIdentity::relayToken();
        PushMessage sample{"power", "Studio: power is out", "Running on the UPS: 80 %, about 25 min.", {}, {}};
        // Sealed once, here, so curl's figures contain no sealing work. If sealing fails, the
        // payload is an empty string.
        body = nlohmann::json{{"device", "token-0"},
                              {"environment", "production"},
                              {"payload", PushBox::seal(sample, PushBox::newKey()).value_or("")},
                              {"kind", "power"},
                              {"collapse", "power"}}
                   .dump();
    }
    // Takes one "post" event from the relay for each request, so the count has to match what the
    // iteration sent: 50 for a full push, 1 for a single curl. Callers do this after reading their
    // clocks, which keeps it out of the figures.
    void drain(int posts) {
        for (int i = 0; i < posts; ++i) relay->event("post");
    }
};

// Built by whichever benchmark asks first and then shared, so each benchmark also works when it is
// run alone through a filter.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_PushPostFiftyDevices(benchmark::State& state) {
    Setup& s = setup();
    double cpu = 0;
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable done;
        bool answered = false;
        const double before = cpuSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        PushNotifier::post("power", std::nullopt, {},
                           [](AppLanguage l) {
                               return PushMessage{"power", "Studio: power is out",
                                                  Language::text(l, "Running on the UPS: 80 %, about 25 min."), {}, {}};
                           },
                           [&](PushNotifier::Tokens, PushNotifier::Tokens) {
                               // The flag is set and the notification sent under the mutex, so the
                               // waiter cannot miss the change between its check and its sleep,
                               // nor leave the scope and destroy the condition variable while
                               // notify_all is still running.
                               std::lock_guard lock(m);
                               answered = true;
                               done.notify_all();
                           });
        {
            std::unique_lock lock(m);
            // The predicate covers an answer that arrived before the wait began, and sends
            // spurious wakeups back to waiting.
            done.wait_for(lock, std::chrono::seconds(60), [&] { return answered; });
        }
        // The clock stops as soon as the wait ends, before the CPU reading and the drain.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += cpuSeconds(RUSAGE_SELF) - before;
        s.drain(devices);
    }
    // A mean per iteration: 0.25 s over 10 iterations is shown as 25 ms.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PushPostFiftyDevices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The time covers curl's whole life, from spawn to exit, since runProgram returns only when the
// program has ended.
void BM_CurlOneRequest(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run({"/usr/bin/curl", "-s", "-o", "/dev/null", "-X", "POST", "-H", s.bearer, "-H",
             "Content-Type: application/json", "--data-binary", s.body, s.url});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        s.drain(1);
    }
}
BENCHMARK(BM_CurlOneRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CurlParallelFifty(benchmark::State& state) {
    Setup& s = setup();
    std::vector<std::string> arguments = {"/usr/bin/curl", "--parallel", "--parallel-immediate", "--parallel-max", "50"};
    for (int i = 0; i < devices; ++i) {
        // Options such as -X, -H and --data-binary apply only up to the next --next, so the full
        // set is repeated for each request. The parallel options are global and stand once at the
        // front.
        if (i > 0) arguments.push_back("--next");
        for (const std::string& a : {std::string("-s"), std::string("-o"), std::string("/dev/null"), std::string("-X"), std::string("POST"),
                                     std::string("-H"), s.bearer, std::string("-H"),
                                     std::string("Content-Type: application/json"), std::string("--data-binary"), s.body,
                                     s.url})
            arguments.push_back(a);
    }
    double cpu = 0;
    for (auto _ : state) {
        // The difference between two readings isolates this run, because the children's total also
        // holds each program waited for earlier in the process.
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        run(arguments);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += cpuSeconds(RUSAGE_CHILDREN) - before;
        s.drain(devices);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CurlParallelFifty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LiveNotifierIdleTick(benchmark::State& state) {
    // Called for its effects alone: the folder override and the paired devices have to be in place
    // before the notifier ticks.
    setup();
    LiveNotifier notifier([] { return LiveProgress{}; }, {{}, {}, {}, [](auto, auto) {}});
    for (auto _ : state) notifier.tick();
}
BENCHMARK(BM_LiveNotifierIdleTick)->Unit(benchmark::kMicrosecond);

void BM_CatDevicesAndPush(benchmark::State& state) {
    Setup& s = setup();
    const std::string remote = (s.folder.path() / "remote").string();
    for (auto _ : state) run({"/bin/cat", remote + "/devices.json", remote + "/push.json"});
}
BENCHMARK(BM_CatDevicesAndPush)->Unit(benchmark::kMicrosecond);

}  // namespace
