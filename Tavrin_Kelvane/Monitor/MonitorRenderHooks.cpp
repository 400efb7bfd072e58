// What the documentation pictures stage on a preview monitor. These change only the
// published snapshot, history, traffic and suggestion: nothing is saved, noticed, guarded
// or suggested as a sampling pass would.
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "Tavrin_Kelvane/Monitor/DemoDisks.hpp"
#include "Tavrin_Kelvane/Monitor/DemoSuggestion.hpp"

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace monitorRenderHooks {
namespace {

constexpr int demoHung = 2;
constexpr std::size_t suggestedApps = 3;
const AppGroup demoApp("Firefox", "/usr/lib/firefox-esr/firefox-esr", "firefox-esr", 0, 9, 38.0, 2'100'000'000,
                       ProcessCategory::userApp, std::nullopt, std::nullopt, std::nullopt);

// The slow readings of one render, taken once: drives, devices and every external disk.
MonitorExtras renderExtras(const ExtrasWatcher::Readers& readers, Date now) {
    MonitorExtras extras;
    if (readers.drives) extras.drives = readers.drives();
    if (readers.devices) extras.devices = readers.devices();
    HDDHealth::Scan scan;
    if (readers.disks.scan) scan = readers.disks.scan(now, [](const HDDHealth::Unit&) { return true; });
    extras.hdds = std::move(scan.readings);
    std::set<std::string> names;
    if (scan.units) {
        for (const HDDHealth::Unit& unit : *scan.units) names.insert(unit.name);
    }
    extras.noSMART = readers.disks.withoutSMART ? readers.disks.withoutSMART(names) : std::vector<std::string>{};
    if (DemoDisks::requested(std::getenv("VANTOR_RENDER_DISK_DEMO"))) DemoDisks::add(extras, now);
    return extras;
}

}  // namespace
}  // namespace monitorRenderHooks

void Monitor::publishTraceForRender(LoadTrace trace) {
    trace_ = std::move(trace);
    Q_EMIT changed(Published::trace);
}

void Monitor::publishSnapshotForRender(VantorSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    Q_EMIT changed(Published::snapshot);
}

void Monitor::sampleForRender(int count) {
    using namespace monitorRenderHooks;
    const ExtrasWatcher::Readers readers =
        options_.extrasReaders ? *options_.extrasReaders : ExtrasWatcher::systemReaders();
    MonitorExtras extras = renderExtras(readers, options_.now());
    Latency latency{std::nullopt, {}, 0, 0, options_.now()};
    for (int i = 0; i < count; ++i) {
        if (options_.renderPause) options_.renderPause(1.0);
        else std::this_thread::sleep_for(std::chrono::seconds(1));
        VantorSnapshot sample = options_.sample();
        latency.add(readers.probe ? readers.probe(ExtrasWatcher::probeTimeout) : std::nullopt, options_.now());
        extras.latency = latency;
        sample.extras = extras;
        history_.add(sample);
        Q_EMIT changed(Published::history);
        if (sample.sensors) {
            traffic_.add(sample.sensors);
            Q_EMIT changed(Published::traffic);
        }
        snapshot_ = std::move(sample);
        Q_EMIT changed(Published::snapshot);
    }
}

void Monitor::reassessHealthForRender() {
    using namespace monitorRenderHooks;
    if (!snapshot_) return;
    snapshot_->health = Health::assess(snapshot_->metrics, demoHung, snapshot_->sensors, snapshot_->zombies, {});
    Q_EMIT changed(Published::snapshot);
}

void Monitor::demoSuggestion() {
    using namespace monitorRenderHooks;
    std::vector<AppGroup> apps;
    if (snapshot_) {
        for (const AppGroup& app : snapshot_->apps) {
            if (apps.size() == suggestedApps) break;
            if (app.category == ProcessCategory::userApp) apps.push_back(app);
        }
    }
    // A machine running none of the owner's apps (a build host) still shows the panel with
    // a program to close: the question is never asked about nothing.
    if (apps.empty()) apps.push_back(demoApp);
    suggestions_->preview(makeDemoSuggestion(apps));
}
