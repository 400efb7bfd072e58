#include "EventLoop.hpp"
#include "QuietMonitor.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "VantorCore/Json/IsoDate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace monitorWidgetTest {
namespace {

// What the next sample shows, set by the test between passes.
struct Script {
    std::atomic<double> seconds{1'800'000'000};
    std::atomic<LoadLevel> level{LoadLevel::ok};
    std::atomic<double> cpu{0.5};
    Date now() const { return Clock::fromSecondsSince1970(seconds); }
};

std::string reloadText() { return Files::read(Paths::appGroupFolder() / "widget-reload").value_or("none"); }
std::string widgetBytes() { return Files::read(Paths::appGroupFolder() / "widget.json").value_or("none"); }

TEST(MonitorWidget, EveryPassSavesTheSummaryAndTheWidgetsReloadOnTheFirstALevelChangeAndAfterFiveMinutes) {
    auto script = std::make_shared<Script>();
    Monitor::Options o = quietMonitor();
    o.now = [script] { return script->now(); };
    o.sample = [script] {
        VantorSnapshot s;
        s.metrics.timestamp = script->now();
        s.assessment.level = script->level;
        s.metrics.cpu.usage = script->cpu;
        return s;
    };
    Monitor monitor(std::move(o));
    // A pass that sampled what the script shows now (the monitor's own timer may start others).
    auto passAt = [&](double seconds, LoadLevel level, double cpu) {
        script->seconds = seconds;
        script->level = level;
        script->cpu = cpu;
        return pumpUntil([&] {
            if (monitor.sampling()) return false;
            const auto& s = monitor.snapshot();
            if (s && s->metrics.timestamp == script->now() && s->assessment.level == level) return true;
            monitor.tick();
            return false;
        });
    };
    const double t = 1'800'000'000;
    auto at = [&](double seconds) { return IsoDate::format(Clock::fromSecondsSince1970(seconds)) + "\n"; };

    ASSERT_TRUE(passAt(t, LoadLevel::ok, 0.5));
    const std::optional<WidgetSnapshot> saved = WidgetSnapshot::load(Paths::appGroupFolder() / "widget.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cpu, 0.5);
    EXPECT_EQ(saved->date, Clock::fromSecondsSince1970(t));
    EXPECT_EQ(reloadText(), at(t));

    struct Step {
        double seconds;
        LoadLevel level;
        double reloadedAt;  // the reload file's time after the step
    };
    const Step steps[] = {
        {t + 3, LoadLevel::ok, t},          // the same level, soon after
        {t + 300, LoadLevel::ok, t},        // exactly 300 s is not more than 300 s
        {t + 301, LoadLevel::ok, t + 301},  // more is
        {t + 304, LoadLevel::busy, t + 304},
        {t + 307, LoadLevel::busy, t + 304},
        {t + 310, LoadLevel::ok, t + 310},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(passAt(step.seconds, step.level, 0.25)) << step.seconds - t;
        EXPECT_EQ(reloadText(), at(step.reloadedAt)) << step.seconds - t;
        EXPECT_NE(widgetBytes().find(IsoDate::format(Clock::fromSecondsSince1970(step.seconds))), std::string::npos);
    }

    // A sample whose CPU figure is not a number leaves the last summary's bytes.
    const std::string before = widgetBytes();
    ASSERT_TRUE(passAt(t + 313, LoadLevel::critical, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(widgetBytes(), before);
    EXPECT_EQ(reloadText(), at(t + 313));
    monitor.willTerminate();
}

}  // namespace
}  // namespace monitorWidgetTest
