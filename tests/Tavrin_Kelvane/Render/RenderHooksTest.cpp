// What a render stages on its preview monitor: the synchronous samples with their extras,
// history and traffic, the demonstration disks on request, the health as if two processes
// hung, and the sample quit suggestions.

#include "Tavrin_Kelvane/Monitor/DemoSuggestion.hpp"
#include "Tavrin_Kelvane/MonitorWindow/CardFixtures.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "VantorCore/Config/Classifier.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace renderHooksTest {
namespace {

// Calls the monitor's render hooks directly and reads back its snapshot, history, traffic and
// suggestion. HooksScene feeds the monitor fixture samples numbered by a counter, adds up the
// pauses instead of sleeping, and counts publications. Building a monitor may already sample, so
// tests note the counters or reset them before the call they measure. The callbacks hold the
// scene's address, so a scene must stay where it was built. Disk tests set the environment
// variable before sampling and supply their own disk readers.
struct HooksScene {
    explicit HooksScene(ExtrasWatcher::Readers readers = quietExtrasReaders()) {
        Monitor::Options options = quietMonitor();
        options.preview = true;
        options.extrasReaders = std::move(readers);
        options.sample = [this] {
            ++samples;
            VantorSnapshot snapshot = cardFixtures::desktop();
            snapshot.metrics.timestamp = Clock::now();
            // The rates carry the sample's number: sample 5 reports 5 in and 10 out, so a test can
            // tell from a traffic entry which sample it came from.
            snapshot.sensors->networkInBytesPerSec = samples;
            snapshot.sensors->networkOutBytesPerSec = 2 * samples;
            return snapshot;
        };
        options.renderPause = [this](double seconds) { paused += seconds; };
        options.sleepBus = "";
        monitor = std::make_unique<Monitor>(std::move(options));
        // Connected once the monitor exists, so anything published during its construction isn't
        // counted.
        QObject::connect(monitor.get(), &Monitor::changed, [this](Monitor::Published) { ++published; });
    }

    // The counters stand before the monitor, so they are ready when its constructor first samples
    // and are destroyed after it.
    int samples = 0;
    double paused = 0;
    int published = 0;
    std::unique_ptr<Monitor> monitor;
};

// The environment variable for one scope, put back afterwards.
class DiskDemoVariable {
public:
    // Null removes the variable, while "" sets it to an empty value; the two are separate cases.
    // The old value is copied into a string first, because setenv may invalidate the pointer
    // getenv returned.
    explicit DiskDemoVariable(const char* value) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // An empty optional means the variable wasn't set before, so it is removed again rather than
    // left as an empty string.
    ~DiskDemoVariable() {
        if (old_) ::setenv(name, old_->c_str(), 1);
        else ::unsetenv(name);
    }

private:
    static constexpr const char* name = "VANTOR_RENDER_DISK_DEMO";
    std::optional<std::string> old_;
};

// A missing disk list and an empty one both give no names, so a test that must tell them apart has
// to look at the optional itself.
std::vector<std::string> hddNames(const MonitorExtras& extras) {
    std::vector<std::string> names;
    for (const HDDHealth& hdd : extras.hdds.value_or(std::vector<HDDHealth>{})) names.push_back(hdd.name);
    return names;
}

// One external disk found and read, and a USB disk that offers no SMART data.
ExtrasWatcher::Readers oneScannedDisk() {
    ExtrasWatcher::Readers readers = quietExtrasReaders();
    readers.disks.scan = [](Date now, const std::function<bool(const HDDHealth::Unit&)>& shouldRead) {
        HDDHealth::Unit unit{"serial-1", "Seagate Expansion", std::nullopt};
        HDDHealth::Scan scan;
        scan.units = std::vector<HDDHealth::Unit>{unit};
        // The unit is reported in any case, but a reading is added only when the caller asks for
        // one, so a disk can be found without being read.
        if (shouldRead(unit)) scan.readings.push_back(HDDHealth::make(unit.id, unit.name, true, {}, now));
        return scan;
    };
    readers.disks.withoutSMART = [](const std::set<std::string>& except) {
        // The monitor has to pass the names of the scanned disks as exceptions; otherwise a disk
        // with readings could also be listed as offering none.
        EXPECT_EQ(except, (std::set<std::string>{"Seagate Expansion"}));
        return std::vector<std::string>{"Kingston DataTraveler"};
    };
    return readers;
}

TEST(RenderHooks, ZeroSamplesPublishNothing) {
    HooksScene scene;
    const Date before = scene.monitor->snapshot()->metrics.timestamp;
    const std::size_t points = scene.monitor->history().points.size();
    // Drops whatever was counted while the scene was set up, so only the call below can raise it.
    scene.published = 0;
    scene.monitor->sampleForRender(0);
    EXPECT_EQ(scene.published, 0);
    EXPECT_EQ(scene.monitor->snapshot()->metrics.timestamp, before);
    EXPECT_EQ(scene.monitor->history().points.size(), points);
    EXPECT_EQ(scene.paused, 0);
}

TEST(RenderHooks, EachSampleWaitsASecondAndCarriesTheExtrasLatencyAndTraffic) {
    ExtrasWatcher::Readers readers = oneScannedDisk();
    int probes = 0;
    readers.probe = [&probes](double timeout) -> std::optional<double> {
        EXPECT_EQ(timeout, 2.0);
        // The counter rises before the test, so odd calls answer 12.5 and even ones fail: 16
        // probes give 16 attempts but 8 latency samples.
        return ++probes % 2 ? std::optional<double>(12.5) : std::nullopt;
    };
    HooksScene scene(std::move(readers));
    const std::size_t points = scene.monitor->history().points.size();
    // Samples taken while the monitor was built; only the difference belongs to sampleForRender.
    const int primed = scene.samples;
    scene.monitor->sampleForRender(16);
    // One second asked for before or after each of the 16 samples; the scene adds the pauses up,
    // so no real time passes.
    EXPECT_EQ(scene.paused, 16.0);
    EXPECT_EQ(scene.samples - primed, 16);
    EXPECT_EQ(scene.monitor->history().points.size(), points + 16);

    const MonitorExtras& extras = *scene.monitor->snapshot()->extras;
    ASSERT_TRUE(extras.latency);
    EXPECT_EQ(extras.latency->attempts, 16);
    EXPECT_EQ(extras.latency->samples.size(), 8u);
    EXPECT_EQ(hddNames(extras), (std::vector<std::string>{"Seagate Expansion"}));
    EXPECT_EQ(extras.noSMART, (std::vector<std::string>{"Kingston DataTraveler"}));
    EXPECT_FALSE(extras.hddsWaiting);

    // The newest 14 rates, oldest first.
    const std::vector<TrafficHistory::Sample>& traffic = scene.monitor->traffic().samples;
    // Sixteen samples were taken but 14 rates are kept. If the counter stood at 18, the last entry
    // would be 18 in and 36 out, and the first 18 - 13 = 5 in.
    ASSERT_EQ(traffic.size(), 14u);
    EXPECT_EQ(traffic.back(), (TrafficHistory::Sample{double(scene.samples), 2.0 * scene.samples}));
    EXPECT_EQ(traffic.front().in, double(scene.samples - 13));
}

TEST(RenderHooks, TheDemonstrationDisksComeOnlyWhenTheVariableIsExactlyOne) {
    // Near misses of "1", the empty value and an unset variable. The cast gives nullptr the same
    // type as the strings, without which the list's element type couldn't be deduced.
    for (const char* value : {"true", "01", "", static_cast<const char*>(nullptr)}) {
        // Set before the scene is built and restored after it is gone, since locals are destroyed
        // in reverse order.
        DiskDemoVariable variable(value);
        HooksScene scene(oneScannedDisk());
        scene.monitor->sampleForRender(1);
        const MonitorExtras& extras = *scene.monitor->snapshot()->extras;
        EXPECT_EQ(hddNames(extras), (std::vector<std::string>{"Seagate Expansion"})) << (value ? value : "unset");
        EXPECT_FALSE(extras.hddsWaiting) << (value ? value : "unset");
    }

    DiskDemoVariable variable("1");
    HooksScene scene(oneScannedDisk());
    const Date before = Clock::now();
    scene.monitor->sampleForRender(1);
    const MonitorExtras& extras = *scene.monitor->snapshot()->extras;
    // The scanned disk stays first and the demonstration disks follow it, so indices 1 to 3 below
    // are the staged ones.
    EXPECT_EQ(hddNames(extras), (std::vector<std::string>{"Seagate Expansion", "WD My Book 25EE", "WD Elements 25A3",
                                                          "WD easystore 25FB"}));
    EXPECT_EQ(extras.hddsWaiting, (std::vector<std::string>{"WD Elements 25A2"}));
    EXPECT_EQ(extras.noSMART, (std::vector<std::string>{"Kingston DataTraveler", "Samsung Portable SSD T7"}));

    const HDDHealth& myBook = (*extras.hdds)[1];
    EXPECT_EQ(myBook.id, "WD My Book 25EE");
    // The earlier count is staged along with the present one, so the disk shows growth: 3
    // reallocated before and 8 now. The next disk's CRC errors go from 9 to 14 in the same way.
    EXPECT_EQ(myBook.reallocated, 8u);
    EXPECT_EQ(myBook.pending, 2u);
    EXPECT_EQ(myBook.celsius, 47);
    EXPECT_EQ(myBook.powerOnHours, 31204u);
    EXPECT_EQ(myBook.reallocatedBefore, 3u);
    EXPECT_TRUE(myBook.failing());
    // The reading must be about a day old: 86400 s less a minute's tolerance, so dated no later
    // than 23 h 59 min before the sampling began.
    EXPECT_LE(myBook.date, before - std::chrono::seconds(86'400) + std::chrono::seconds(60));
    const HDDHealth& elements = (*extras.hdds)[2];
    EXPECT_EQ(elements.crcErrors, 14u);
    EXPECT_EQ(elements.crcErrorsBefore, 9u);
    EXPECT_TRUE(elements.warning());
    const HDDHealth& easystore = (*extras.hdds)[3];
    EXPECT_FALSE(easystore.passed);
    EXPECT_TRUE(easystore.unknown());
}

TEST(RenderHooks, TheHealthIsAssessedAgainAsIfTwoProcessesHung) {
    HooksScene scene;
    const VantorSnapshot& snapshot = *scene.monitor->snapshot();
    // The expected health is worked out before the hook runs, from the snapshot's own metrics,
    // sensors and zombies, with 2 as the only staged input.
    const Health hung = Health::assess(snapshot.metrics, 2, snapshot.sensors, snapshot.zombies, {});
    // Makes sure two hung processes change the assessment at all; if they didn't, the equality
    // below would hold even for a hook that did nothing.
    ASSERT_NE(hung, Health::assess(snapshot.metrics, 0, snapshot.sensors, snapshot.zombies, {}));
    scene.published = 0;
    scene.monitor->reassessHealthForRender();
    EXPECT_EQ(scene.monitor->snapshot()->health, hung);
    EXPECT_EQ(scene.published, 1);
}

TEST(RenderHooks, TheSampleSuggestionListsTheFirstThreeUserApps) {
    const auto app = [](const std::string& name, ProcessCategory category = ProcessCategory::userApp) {
        return AppGroup(name, "/opt/" + name, "org." + name, 100, 3, 12.5, 1u << 30, category, std::nullopt,
                        std::nullopt, std::nullopt);
    };
    // An agent and a system process stand among the user apps, so taking the first three entries
    // would give the wrong names. The filter leaves editor, browser, mail, chat and music, and the
    // limit of three drops the last two.
    const std::vector<AppGroup> apps{app("agent", ProcessCategory::aiAgent), app("editor"), app("browser"),
                                     app("daemon", ProcessCategory::system), app("mail"), app("chat"), app("music")};
    Monitor::Options options = quietMonitor();
    options.preview = true;
    // Holds the list by reference, so the list has to be declared before the monitor and outlive
    // it.
    options.sample = [&apps] {
        VantorSnapshot snapshot;
        snapshot.metrics.timestamp = Clock::now();
        snapshot.apps = apps;
        return snapshot;
    };
    options.sleepBus = "";
    Monitor monitor(std::move(options));
    monitor.demoSuggestion();
    ASSERT_TRUE(monitor.suggestion());
    const QuitSuggestion& shown = *monitor.suggestion();
    std::vector<std::string> names;
    for (const QuitSuggestion::Item& item : shown.items) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"editor", "browser", "mail"}));
    // An item repeats its group's name, path, identifier, process number, load and memory
    // unchanged.
    EXPECT_EQ(shown.items[0], (QuitSuggestion::Item{"editor", "/opt/editor", "org.editor", 100, 12.5, 1u << 30}));
    EXPECT_EQ(shown.source, "ai");
    EXPECT_EQ(shown.status, "pending");
    EXPECT_EQ(shown.reason, "Собираю проект: нужно ~4 ГБ памяти и все ядра.");

    // With no apps there is still a pending suggestion, only without items, and it gets an id of
    // its own.
    const QuitSuggestion none = makeDemoSuggestion({});
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.source, "ai");
    EXPECT_EQ(none.status, "pending");
    EXPECT_NE(none.id, shown.id);
}

}  // namespace
}  // namespace renderHooksTest
