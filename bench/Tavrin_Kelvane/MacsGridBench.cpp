// The grid of all Macs while its paired Macs report: with 1 and with 40 paired Macs on
// 127.0.0.1 (each answering every status poll), the section on screen, the polls driven by a
// clock of the benchmark's own so every round brings one status from every Mac.
// - "gui_per_status_1_us" and "gui_per_status_40_us": CPU time of the GUI thread per status
//   received, from its arrival to the card drawn anew; "forty_vs_one" is their ratio.

#include "tests/RemoteCore/PeerRig.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Discovery.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Macs/MyMacsView.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace macsGridBench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each round waits for as many new statuses as there are Macs, so 20 rounds measure at least 20
// statuses with one Mac and 800 with 40.
constexpr int rounds = 20;

// Gives one run a store, configuration and identity folder of its own, and deletes them when it
// ends. It must exist before anything reads those places. The environment variables stay set
// afterwards; the next Folder overwrites them.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tavrin-macs-bench-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
        if (::mkdtemp(pattern)) path_ = pattern;
        ::setenv("TAVVAN_STORE_DIR", (path_ / "store").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
        RemoteIdentity::setFolderOverride(path_ / "remote");
    }
    ~Folder() {
        RemoteIdentity::setFolderOverride(std::nullopt);
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

// Counts only the calling thread, so both readings of a stretch must be taken on the GUI thread;
// work on other threads is left out.
double threadCpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

RemoteStatus busyStatus(int i) {
    RemoteStatus s;
    s.macName = "Mac " + std::to_string(i);
    s.level = "busy";
    // The load repeats after seven Macs: i = 9 gives 0.5 + 2 * 0.1 = 0.7.
    s.cpu = 0.5 + i % 7 * 0.1;
    s.memoryUsed = 20;
    s.memoryTotal = 32;
    s.diskFree = 300;
    s.diskTotal = 1000;
    s.cpuCelsius = 70;
    RemoteApp app;
    app.name = "Xcode";
    s.apps = {app};
    return s;
}

// Waits, without spinning, until `done`.
bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// GUI-thread seconds per status with `count` paired Macs; negative when they never all
// reported.
double perStatus(int count) {
    // Declared first, so the identity override is in place before the viewer key is asked for, and
    // the folder goes only after everything below is destroyed.
    Folder folder;
    auto clock = std::make_shared<peerRig::ManualScheduler>();
    std::shared_ptr<Discovery::Registry> registry = Discovery::inMemory();
    const std::string viewer = RemoteIdentity::viewerKey().publicKey();
    std::vector<std::unique_ptr<peerRig::TestMac>> others;
    // The test Macs and their announcements are held here for the whole run, and being declared
    // before `macs` they outlive it.
    std::vector<std::unique_ptr<Discovery::Handle>> announced;
    MyMacs::Options options;
    options.surroundings = [clock, registry] {
        Remote::MacPeer::Surroundings around;
        // Work for the main thread is queued to the application's thread, so it runs only while
        // pumpUntil processes events.
        around.main = [](std::function<void()> work) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
        };
        around.scheduler = clock;
        around.discovery = registry;
        return around;
    };
    MyMacs macs(std::move(options));
    for (int i = 0; i < count; ++i) {
        others.push_back(std::make_unique<peerRig::TestMac>("Mac " + std::to_string(i), viewer));
        others.back()->answer("vantor.status", {RemotePayload::message("vantor.status", busyStatus(i))});
        const std::string id = "mac-" + std::to_string(i);
        announced.push_back(registry->publish("Mac " + std::to_string(i), Remote::LinkFlavor::main.bonjourType,
                                              others.back()->port(), {{"id", id}}));
        // The link carries the same id, name and key as the announced test Mac, such as "mac-7"
        // and "Mac 7" for i = 7.
        macs.add(Remote::PairingInfo{id, "Mac " + std::to_string(i), others.back()->publicKey(), "CODE2345"}.link());
    }
    std::size_t statuses = 0;
    // Counts signals from peers that hold a status, not distinct Macs.
    QObject::connect(&macs, &MyMacs::peerChanged, [&](const Remote::MacPeer* peer) {
        if (peer->status()) ++statuses;
    });
    // This Mac's samples are empty, so its card costs the same in both runs.
    Monitor::Options quiet;
    quiet.extrasReaders = ExtrasWatcher::Readers{[] { return std::vector<DriveHealth>{}; },
                                                 [] { return std::vector<DeviceBattery>{}; },
                                                 [](double) { return std::optional<double>(); },
                                                 [] { return std::optional<PublicAddress>(); }};
    quiet.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        return s;
    };
    Monitor monitor(std::move(quiet));
    double seconds = -1;
    {
        // The view refers to both the monitor and the Macs, so this inner block destroys it before
        // the monitor is told to terminate.
        MyMacsView view(monitor, macs);
        view.resize(1180, 780);
        view.show();
        // The first statuses arrive before measuring starts, which keeps connecting and the first
        // showing out of the result.
        if (pumpUntil([&] { return statuses >= static_cast<std::size_t>(count); })) {
            const std::size_t before = statuses;
            double cpu = 0;
            bool complete = true;
            for (int r = 0; r < rounds && complete; ++r) {
                // Counted from what has arrived by now, so surplus statuses of an earlier round do
                // not shorten this one: with 43 received from 40 Macs, the round waits for 83.
                const std::size_t wanted = statuses + static_cast<std::size_t>(count);
                const double start = threadCpu();
                // The start is read before the clock moves, so whatever advancing it runs on this
                // thread is counted too.
                clock->advance(3s);
                complete = pumpUntil([&] { return statuses >= wanted; });
                cpu += threadCpu() - start;
            }
            // Divides by the statuses really received, which may exceed rounds times count; 0.4 s
            // over 800 would be 0.0005 s each. A round that timed out leaves the result at -1.
            if (complete) seconds = cpu / static_cast<double>(statuses - before);
        }
    }
    monitor.willTerminate();
    return seconds;
}

void BM_MacsGridStatuses(benchmark::State& state) {
    double one = 0, forty = 0;
    for (auto _ : state) {
        one = perStatus(1);
        forty = perStatus(40);
    }
    state.counters["gui_per_status_1_us"] = one * 1e6;
    state.counters["gui_per_status_40_us"] = forty * 1e6;
    // A failed run with one Mac gives 0 here; a failed run with 40 shows as a negative ratio.
    state.counters["forty_vs_one"] = one > 0 ? forty / one : 0;
}
BENCHMARK(BM_MacsGridStatuses)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace macsGridBench
