// The updates section's check of 200 applications whose feeds each take 100 ms to answer,
// started from the page, with a 10 ms GUI timer running: "p99_check_ms" while the check
// runs, "p99_idle_ms" while nothing runs for as long, "check_vs_idle" their ratio, and
// "check_s" how long the check took.

#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace updatesCheckBench {
namespace {

namespace fs = std::filesystem;

// Runs an event loop on the calling thread and returns the milliseconds between successive
// timeouts of a 10 ms timer. Work that holds this thread up delays the next timeout, so it shows
// as one long interval. `done` is asked only at a tick, so the return comes up to one tick after
// it turns true.
std::vector<double> ticksUntil(const std::function<bool()>& done) {
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QEventLoop loop;
    QTimer timer;
    // Qt's default coarse timer may stray by about 5% of the interval, which would blur the delays
    // being measured.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        intervals.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
        if (done()) loop.quit();
    });
    timer.start();
    // When `done` already holds, the loop is never entered and the result is empty, which p99
    // turns into 0.
    if (!done()) loop.exec();
    return intervals;
}

// Takes a copy because sorting reorders it. The index is 0.99 times the count, rounded down: 150
// values give 148, the second largest, while 50 give 49, the largest, so a short run reports its
// maximum.
double p99(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(values.size())))];
}

// 200 applications in folders of their own, each with a desktop entry naming its feed.
struct Fixture {
    // The process id keeps two runs at the same time out of each other's folder, which the
    // destructor removes whole.
    fs::path dir = fs::temp_directory_path() / ("updates-bench-" + std::to_string(::getpid()));
    std::unique_ptr<AppRoots::Catalogue> catalogue;
    std::vector<Uninstall::App> apps;

    Fixture() {
        fs::create_directories(dir / "applications");
        for (int i = 0; i < 200; ++i) {
            const std::string name = "app" + std::to_string(i);
            const fs::path folder = dir / "opt" / name;
            fs::create_directories(folder / "bin");
            // The temporary stream closes at the end of the statement, so the script is on disk
            // before its permissions change.
            std::ofstream(folder / "bin" / name) << "#!/bin/sh\n";
            fs::permissions(folder / "bin" / name, fs::perms::owner_all);
            std::ofstream(dir / "applications" / (name + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << (folder / "bin" / name).string()
                << "\nX-SUFeedURL=https://feeds.test/" << name << ".xml\nX-CFBundleShortVersionString=1.0\n"
                << "X-CFBundleVersion=1\n";
        }
        AppRoots::Places places;
        places.applicationFolders = {(dir / "applications").string()};
        // Built only after all the desktop entries are written, since the apps below are taken
        // from its entries.
        catalogue = std::make_unique<AppRoots::Catalogue>(places);
        for (const auto& entry : catalogue->entries()) {
            const std::string name = entry.name;
            apps.push_back({name, (dir / "opt" / name).string(), entry.id, "1.0", std::nullopt, std::nullopt, false});
        }
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

// The one answer for every feed. Its 2 and 2.0 are above the 1 and 1.0 in the desktop entries, so
// each application has an update to list.
const char* appcast =
    "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
    "<channel><item><sparkle:version>2</sparkle:version><sparkle:shortVersionString>2.0</sparkle:shortVersionString>"
    "</item></channel></rss>";

void BM_UpdatesCheckBesideAGuiTimer(benchmark::State& state) {
    Fixture fixture;
    SelfUpdater::Hooks hooks;
    hooks.settings = {};
    SelfUpdater updater(std::move(hooks));
    double checkSeconds = 0;
    std::vector<double> checkTicks, idleTicks;
    for (auto _ : state) {
        // Holds `fixture` by reference, so the fixture must outlive the model; the model is made
        // anew in each iteration and goes first.
        UpdatesModel model(updater, [&](const std::string&, const std::string&) {
            AppUpdates::CheckInput input;
            input.settings = {};
            input.retryWaits = {};
            input.fetch = [](const std::string&) {
                // Stands in for the network. One after another, 200 such waits would take 20 s, so
                // "check_s" shows how far the fetches overlap.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return std::string(appcast);
            };
            return AppUpdates::check(fixture.apps, *fixture.catalogue, input);
        });
        UpdatesView view(model, {});
        view.resize(520, 400);
        view.show();
        const auto start = std::chrono::steady_clock::now();
        model.check();
        const std::vector<double> ticks = ticksUntil([&] { return !model.checking(); });
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        checkSeconds += took;
        checkTicks.insert(checkTicks.end(), ticks.begin(), ticks.end());
        const auto idleStart = std::chrono::steady_clock::now();
        // Idles for as long as the check took, with the view still shown, so both percentiles rest
        // on similar spans of time.
        const std::vector<double> idle = ticksUntil([&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count() >= took;
        });
        idleTicks.insert(idleTicks.end(), idle.begin(), idle.end());
        // A check that lists fewer updates did less work than the figures claim, so the run is
        // reported as an error.
        if (!model.report() || model.report()->updates.size() != fixture.apps.size()) state.SkipWithError("the check did not list every update");
    }
    state.counters["check_s"] = checkSeconds / static_cast<double>(state.iterations());
    state.counters["p99_check_ms"] = p99(checkTicks);
    state.counters["p99_idle_ms"] = p99(idleTicks);
    // The floor keeps the division defined when no idle tick was recorded and p99 gives 0.
    state.counters["check_vs_idle"] = p99(checkTicks) / std::max(p99(idleTicks), 1e-9);
}

}  // namespace
}  // namespace updatesCheckBench

BENCHMARK(updatesCheckBench::BM_UpdatesCheckBesideAGuiTimer)->Iterations(1)->Unit(benchmark::kSecond);
