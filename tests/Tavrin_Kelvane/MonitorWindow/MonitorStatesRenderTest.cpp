// The monitor page's states beyond the processor card: the details card of every module
// the owner can open (build/tests/renders/monitor-details-<module>-<light|dark>[-he].png)
// and the paused page (monitor-paused-...), on a light and a dark window, in Russian and
// in Hebrew (right to left).

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "Tavrin_Kelvane/Popover/PopoverScene.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace monitorStatesRenderTest {
namespace {

using namespace popoverScene;

DeviceBattery mouse() {
    DeviceBattery mouse;
    mouse.name = "MX Master 3";
    mouse.kind = "mouse";
    mouse.percent = 64;
    return mouse;
}

ProcessSample process(std::int32_t pid, const char* name, double cpu, std::uint64_t megabytes) {
    ProcessSample p;
    p.pid = pid;
    p.name = name;
    p.path = std::string("/usr/bin/") + name;
    p.cpuPercent = cpu;
    p.memoryBytes = megabytes << 20;
    p.category = ProcessCategory::userApp;
    return p;
}

// The scene's monitor, its devices read as a mouse.
Scene withAMouse() {
    return Scene([](Monitor::Options& o) {
        ExtrasWatcher::Readers readers = quietExtrasReaders();
        readers.devices = [] { return std::vector<DeviceBattery>{mouse()}; };
        o.extrasReaders = readers;
    });
}

// A workstation with a reading for every module: graphics, power, a fan, a mouse, how
// memory is used and the programs that use the most.
void everyReading(VantorSnapshot& s) {
    s.metrics.memory.appBytes = 15 * gb;
    s.metrics.memory.wiredBytes = 5 * gb;
    s.metrics.memory.compressedBytes = 4 * gb;
    s.metrics.memory.cachedBytes = 6 * gb;
    s.processes = {process(4101, "firefox", 38.5, 3100), process(4202, "code", 12.0, 2200),
                   process(4303, "cargo", 131.0, 1400), process(4404, "Xorg", 4.2, 380)};
    s.sensors->model = "ThinkStation P360";
    s.sensors->chip = "Intel Core i7-12700";
    s.sensors->gpuPercent = 23;
    s.sensors->systemWatts = 86.4;
    s.sensors->networkInBytesPerSec = 3.2 * 1024 * 1024;
    s.sensors->networkOutBytesPerSec = 240 * 1024;
    FanInfo fan;
    fan.rpm = 1450;
    fan.maxRPM = 4200;
    s.sensors->fans = {fan};
}

struct Look {
    const char* suffix;
    AppLanguage language;
    QLocale locale;
    Qt::LayoutDirection direction;
};

const Look looks[] = {{"", AppLanguage::ru, TavrinDesignTest::russian(), Qt::LeftToRight},
                      {"-he", AppLanguage::he, TavrinDesignTest::hebrew(), Qt::RightToLeft}};

// A page of the monitor on a window of `dark`, laid out at `size`; `with` acts on it
// and draws what it wants.
void onPage(Monitor& monitor, const Look& look, bool dark, QSize size, const std::function<void(MonitorPage&)>& with) {
    const TavrinDesignTest::DefaultLocale inLocale(look.locale);
    const Date taken = monitor.snapshot()->metrics.timestamp;
    QWidget frame;
    frame.setLayoutDirection(look.direction);
    frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    MonitorPage::Options options;
    options.meterStyle = [] { return std::optional(MeterStyle::dials); };
    options.hostName = [] { return std::string("workstation"); };
    options.language = look.language;
    options.now = [taken] { return taken + std::chrono::seconds(2); };
    auto* page = new MonitorPage(monitor, options, &frame);
    frame.resize(size);
    page->resize(size);
    frame.show();
    pumpQueued();
    with(*page);
}

TEST(MonitorStatesRender, TheDetailsCardOfEveryModule) {
    Scene scene = withAMouse();
    scene.change(everyReading);
    // The devices are read beside the samples: a pass or two later they are in.
    const auto hasMouse = [&] {
        const std::optional<MonitorExtras>& extras = scene.monitor().snapshot()->extras;
        return extras && extras->devices && !extras->devices->empty();
    };
    for (int pass = 0; pass < 20 && !hasMouse(); ++pass) scene.pass();
    ASSERT_TRUE(hasMouse());
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    int drawn = 0;
    for (const Look& look : looks) {
        for (const bool dark : {false, true}) {
            onPage(scene.monitor(), look, dark, {1240, 980}, [&](MonitorPage& page) {
                for (MonitorModule module : MonitorModules::all) {
                    page.pressRow(module);
                    pumpQueued();
                    ASSERT_EQ(page.state().selected(), module);
                    const std::string name(MonitorModules::rawValue(module));
                    SCOPED_TRACE(name);
                    ASSERT_NE(page.detailsCard(), nullptr);
                    ASSERT_TRUE(page.detailsCard()->isVisible());
                    ASSERT_NE(page.detailsHeader(), nullptr);
                    EXPECT_TRUE(page.detailsHeader()->isVisible());
                    // The card is as tall as its content asks: nothing in it is cut.
                    EXPECT_GE(page.detailsCard()->height(), page.detailsCard()->minimumSizeHint().height());
                    EXPECT_EQ(cutTexts(*page.detailsCard()), QStringList());
                    const QString file = folder + "/monitor-details-" + QString::fromStdString(name) +
                                         (dark ? "-dark" : "-light") + look.suffix + ".png";
                    EXPECT_TRUE(TavrinDesignTest::savePicture(*const_cast<OverviewCard*>(page.detailsCard()), file)) << file.toStdString();
                    ++drawn;
                }
            });
        }
    }
    EXPECT_EQ(drawn, 4 * static_cast<int>(MonitorModules::all.size()));
}

TEST(MonitorStatesRender, ThePausedPageKeepsItsSample) {
    Scene scene = withAMouse();
    scene.change(everyReading);
    const QString folder = rendersFolder();
    for (const Look& look : looks) {
        for (const bool dark : {false, true}) {
            onPage(scene.monitor(), look, dark, {1240, 980}, [&](MonitorPage& page) {
                page.setPaused(true);
                EXPECT_TRUE(page.state().paused());
                ASSERT_NE(page.pauseButton(), nullptr);
                EXPECT_TRUE(page.pauseButton()->isChecked());
                // A new sample is published: the page keeps the one it held.
                const VantorSnapshot* held = page.state().shownSnapshot(scene.monitor().snapshot());
                ASSERT_NE(held, nullptr);
                const Date heldAt = held->metrics.timestamp;
                scene.change([](VantorSnapshot& s) { s.metrics.cpu.usage = 0.97; });
                pumpQueued();
                EXPECT_EQ(page.state().shownSnapshot(scene.monitor().snapshot())->metrics.timestamp, heldAt);
                const QString file = folder + "/monitor-paused" + (dark ? "-dark" : "-light") + look.suffix + ".png";
                EXPECT_TRUE(TavrinDesignTest::savePicture(*page.parentWidget(), file)) << file.toStdString();
                page.setPaused(false);
                scene.change([](VantorSnapshot& s) { s.metrics.cpu.usage = 0.62; });
            });
        }
    }
}

}  // namespace
}  // namespace monitorStatesRenderTest
