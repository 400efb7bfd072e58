/*
 * Fills a folder with made-up power history by feeding samples through the real recorder. Each
 * 300-second slot is either skipped, as if the machine were off, or played as ten ticks of 30
 * seconds through record(). Buckets and outages therefore come from the same rules as live data,
 * and the single save at the end writes them.
 */
#include "VantorCore/Power/PowerHistory.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace powerDemoFile {
namespace {

constexpr double demoSlot = 300;
constexpr double sampleEvery = 30;
constexpr double demoDepth = 3'024'000;     // 35 days
constexpr double longAgo = 1'666'800;   // the long outage: 463 hours back
constexpr double shortAgo = 183'600;    // the short one: 51 hours back

struct LocalTime {
    int hour = 0;
    int dayOfMonth = 1;
};

LocalTime localTime(icu::Calendar& calendar, double seconds) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts time in milliseconds.
    calendar.setTime(seconds * 1000.0, status);
    LocalTime t;
    t.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    t.dayOfMonth = calendar.get(UCAL_DATE, status);
    return t;
}

}  // namespace
}  // namespace powerDemoFile

using namespace powerDemoFile;

void PowerHistory::writeDemo(const Path& folder, Date now, bool ups) {
    PowerHistory history(folder);
    const double end = Clock::secondsSince1970(now);
    // Starting on a multiple of 300 makes each played slot line up with the recorder's fine
    // buckets.
    double cursor = std::floor((end - demoDepth) / demoSlot) * demoSlot;
    double uptime = 1000;
    const double longStart = end - longAgo, shortStart = end - shortAgo;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone, so it is not deleted here.
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);

    while (cursor < end) {
        const LocalTime t = localTime(calendar, cursor);
        // Behind a UPS the machine is off from 20:00 to 22:00 local time on days 3, 10, 17, 24 and
        // 31, and during the last 2400 seconds of the long outage. Otherwise it is off from 23:00
        // to 07:00.
        const bool off = ups ? ((t.dayOfMonth % 7 == 3 && (t.hour == 20 || t.hour == 21)) ||
                                (longStart + 3000 <= cursor && cursor < longStart + 5400))
                             : (t.hour <= 6 || t.hour == 23);
        if (off) {
            // Uptime stands still while the clock moves on. The next tick is then more than
            // maxStep after the last one, so record() leaves a gap instead of filling it.
            cursor += demoSlot;
            continue;
        }
        const double amplitude = t.hour >= 9 && t.hour <= 18 ? 14.0 : 4.2;
        // The sine is scaled to 0 to 1, so the level swings between 9 and 23 W from 9:00 to 18:59
        // and between 9 and 13.2 W otherwise.
        const double level = 9 + (0.5 + 0.5 * std::sin(cursor / 1700)) * amplitude;
        for (int i = 0; i < 10; ++i) {
            const double s = cursor;
            PowerSample sample;
            std::optional<PowerReading> reading;
            sample.mac = level;
            if (ups) {
                const bool inLong = longStart <= s && s < longStart + 5400;
                const bool inShort = shortStart <= s && s < shortStart + 292;
                sample.ups = 1.2 * level + 6;
                sample.onUPSBattery = inLong || inShort;
                PowerReading r;
                r.kind = PowerReading::Kind::ups;
                r.name = "Eaton 5E";
                r.onBattery = sample.onUPSBattery;
                r.charging = !r.onBattery;
                r.percent = 100;
                // The charge falls one percent every 40 seconds, so 1200 seconds into an outage it
                // reads 70; it stops at 21.
                if (r.onBattery)
                    r.percent = std::max(21, 100 - static_cast<int>(std::floor((s - (inLong ? longStart : shortStart)) / 40)));
                reading = r;
            } else {
                sample.charger = level + (t.hour < 10 ? 18 : 2);
            }
            history.record(sample, reading, Clock::fromSecondsSince1970(s), uptime);
            cursor += sampleEvery;
            uptime += sampleEvery;
        }
    }
    // 35 days reach past the 32-day limit, so this save also merges the oldest days into hourly
    // buckets.
    history.save(now, 300, true);
}
