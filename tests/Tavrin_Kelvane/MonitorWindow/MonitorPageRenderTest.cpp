// The monitor page rendered offscreen into build/tests/renders/: a busy workstation with
// jobs in the queue, AI tasks and the processor card open, 1240 by 980, in English,
// Russian and Hebrew (right to left), and narrow, each on a light and a dark window.

#include "Tavrin_Kelvane/LineDirections.hpp"
#include "Tavrin_Kelvane/AppLabels.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Popover/PopoverScene.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"
#include "TavrinDesign/Renders.hpp"

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

namespace monitorPageRenderTest {
namespace {

using namespace popoverScene;

// Writes through s.sensors directly, so the snapshot passed in must already hold a sensor report.
void workstation(VantorSnapshot& s) {
    s.sensors->model = "ThinkStation P360";
    s.sensors->chip = "Intel Core i7-12700";
    s.sensors->gpuPercent = 23;
    s.sensors->systemWatts = 86.4;
    // The incoming rate lies above one mebibyte per second and the outgoing one below it, so the
    // two fall on different sides of the point where chart rates change unit.
    s.sensors->networkInBytesPerSec = 3.2 * 1024 * 1024;
    s.sensors->networkOutBytesPerSec = 240 * 1024;
    FanInfo fan;
    fan.rpm = 1450;
    fan.maxRPM = 4200;
    s.sensors->fans = {fan};
    MonitorExtras extras;
    DeviceBattery mouse;
    mouse.name = "MX Master 3";
    mouse.kind = "mouse";
    mouse.percent = 64;
    extras.devices = std::vector<DeviceBattery>{mouse};
    s.extras = extras;
    ProcessSample node;
    node.pid = 5101;
    node.name = "node";
    node.appName = "Claude";
    node.cpuPercent = 48.2;
    node.memoryBytes = 900 * 1024 * 1024;
    node.category = ProcessCategory::aiTask;
    // Copying node keeps its category and memory. Clearing appName afterwards gives one task that
    // belongs to a named app and one that does not.
    ProcessSample cargo = node;
    cargo.pid = 5102;
    cargo.name = "cargo";
    cargo.appName.reset();
    // A share above 100 percent is included on purpose next to node's 48.2.
    cargo.cpuPercent = 131.0;
    s.aiTasks = {node, cargo};
}

// Writes <name>-<light|dark><suffix>.png.
// Two hours of load behind the sample: calm, then busy for the last forty minutes, with a
// gap in the temperature readings.
void storeTrace() {
    // Read once, so samples and runs are measured back from the same moment.
    const Date now = Clock::now();
    LoadTrace trace;
    // Counting down appends the oldest sample first: 119 samples a minute apart, the last one a
    // minute old.
    for (int minute = 119; minute >= 1; --minute) {
        const double busy = minute <= 40 ? 1 : 0;
        LoadTrace::Sample s;
        s.date = now - std::chrono::minutes(minute);
        // Calm load swings between 0.10 and 0.26, busy load between 0.50 and 0.66.
        s.cpu = static_cast<float>(0.18 + 0.4 * busy + 0.08 * std::sin(minute / 5.0));
        s.memory = static_cast<float>(0.55 + 0.2 * busy);
        // Minutes 70 to 80 leave celsius unset, a gap of eleven samples within the calm stretch.
        // Elsewhere it stays within 3 degrees of 52 when calm and of 70 when busy.
        if (minute < 70 || minute > 80) s.celsius = static_cast<float>(52 + 18 * busy + 3 * std::sin(minute / 7.0));
        s.gpu = static_cast<float>(0.1 + 0.1 * busy);
        s.disk = 0.98f;
        trace.samples.push_back(s);
    }
    // The runs meet where the samples turn busy, at minute 40. The calm run has no reason text,
    // and the busy one gives its reason in English, Russian and Hebrew.
    trace.runs = {{now - std::chrono::minutes(120), now - std::chrono::minutes(41), LoadLevel::ok, {}, {}, {}},
                  {now - std::chrono::minutes(40), now - std::chrono::minutes(1), LoadLevel::busy, "CPU is busy (62%)",
                   "процессор занят (62%)", "המעבד עמוס (62%)"}};
    VantorStore::saveTrace(trace);
}

void render(Monitor& monitor, const QString& name, const QString& suffix, QSize size, AppLanguage language, const QLocale& locale,
            Qt::LayoutDirection direction) {
    const QString folder = rendersFolder();
    // A fatal assertion leaves only this function, so the caller goes on to its next render.
    ASSERT_TRUE(QDir().mkpath(folder));
    const TavrinDesignTest::DefaultLocale inLocale(locale);
    // Needs a snapshot to exist already, so the scene must have taken a sample before this is
    // called.
    const Date taken = monitor.snapshot()->metrics.timestamp;
    for (const bool dark : {false, true}) {
        QWidget frame;
        // Direction and palette are set on the frame before the page is created, and the page
        // inherits both as its child.
        frame.setLayoutDirection(direction);
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        MonitorPage::Options options;
        // Dials make the page open the processor card on its first appearance, which the check on
        // the selected module below relies on.
        options.meterStyle = [] { return std::optional(MeterStyle::dials); };
        options.hostName = [] { return std::string("workstation"); };
        options.language = language;
        // The page's clock stands two seconds after the sample, so its age does not depend on how
        // long rendering takes.
        options.now = [taken] { return taken + std::chrono::seconds(2); };
        auto* page = new MonitorPage(monitor, options, &frame);
        frame.resize(size);
        // The frame has no layout, so the page has to be given the same size by hand.
        page->resize(size);
        frame.show();
        // Queued work and posted events must be handled before the picture is taken, or it could
        // show an unfinished layout.
        pumpQueued();
        deliverPosted();
        // The theme comes before the suffix, as in monitor-dark-he.png.
        const QString file = folder + "/" + name + (dark ? "-dark" : "-light") + suffix + ".png";
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
        appLabels::expectWhole(*page, file.toStdString());
        EXPECT_EQ(page->state().selected(), MonitorModule::cpu);
        expectLinesFollow(frame, direction);
    }
}

// Embedded in a window that places the page's toolbar above it: no header strip.
void renderEmbedded(Monitor& monitor) {
    const QString folder = rendersFolder();
    const TavrinDesignTest::DefaultLocale inLocale(TavrinDesignTest::russian());
    const Date taken = monitor.snapshot()->metrics.timestamp;
    for (const bool dark : {false, true}) {
        QMainWindow window;
        window.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        window.setAttribute(Qt::WA_DontShowOnScreen);
        MonitorPage::Options options;
        options.embedded = true;
        // With bars no details card opens by itself, so these pictures show the page without one.
        options.meterStyle = [] { return std::optional(MeterStyle::bars); };
        options.hostName = [] { return std::string("workstation"); };
        options.language = AppLanguage::ru;
        options.now = [taken] { return taken + std::chrono::seconds(2); };
        auto* page = new MonitorPage(monitor, options);
        // The window takes ownership of the page, which was created without a parent.
        window.setCentralWidget(page);
        window.addToolBar(page->toolbar());
        page->toolbar()->show();
        window.resize(1240, 980);
        window.show();
        pumpQueued();
        deliverPosted();
        const QString file = folder + "/monitor-embedded" + (dark ? "-dark" : "-light") + ".png";
        EXPECT_TRUE(TavrinDesignTest::savePicture(window, file)) << file.toStdString();
        appLabels::expectWhole(*page, file.toStdString());
    }
}

TEST(MonitorPageRender, TheBusyWorkstationInThreeLanguagesAndNarrow) {
    // Their process ids go into the tickets, so both objects stay alive until the last picture is
    // drawn.
    queueScene::Sleeper a, b;
    queueScene::storeTickets({queueScene::running("app", 240, a.pid()), queueScene::waiting("tests", 60, b.pid())});
    // The trace reaches the page only through the store, so it is written before the scene and its
    // monitor are built.
    storeTrace();
    Scene scene;
    scene.change(workstation);
    scene.pass();
    const struct {
        const char* suffix;
        AppLanguage language;
        QLocale locale;
        Qt::LayoutDirection direction;
    } languages[] = {
        {"en", AppLanguage::en, TavrinDesignTest::english(), Qt::LeftToRight},
        {"ru", AppLanguage::ru, TavrinDesignTest::russian(), Qt::LeftToRight},
        {"he", AppLanguage::he, TavrinDesignTest::hebrew(), Qt::RightToLeft},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.suffix);
        // The language chooses the page's own texts and the locale is set separately, so each case
        // passes both.
        render(scene.monitor(), "monitor", QString("-") + l.suffix, {1240, 980}, l.language, l.locale, l.direction);
    }
    // At 720 the window is narrower than the 560 + 16 + 300 that the list and side column need
    // beside each other, so the column goes below the list and the picture is taller.
    render(scene.monitor(), "monitor-narrow", "", {720, 1300}, AppLanguage::ru, TavrinDesignTest::russian(),
           Qt::LeftToRight);
    renderEmbedded(scene.monitor());
}

}  // namespace
}  // namespace monitorPageRenderTest
