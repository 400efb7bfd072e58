#pragma once
// A power folder of the test's own that every power view reads, a fixed moment in
// Berlin written in Russian, the demonstration's clock the pictures are drawn at, and
// quick ways to fill the folder.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryModel.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Power/PowerHistory.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>

#include <stdexcept>
#include <string>

namespace powerViewFixture {

inline Date at(const std::string& iso) {
    std::optional<Date> d = IsoDate::parse(iso);
    if (!d) throw std::runtime_error("bad date " + iso);
    return *d;
}

inline Date plus(Date d, double seconds) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(d) + seconds); }

inline const PowerPeriod::Calendar berlin{"Europe/Berlin", "ru_RU"};
inline const PowerTexts::Place russian{"ru_RU", "Europe/Berlin"};

// Points the power views at a folder of its own while it lives.
class PowerFolder {
public:
    PowerFolder() { PowerHistory::setDirectoryOverride(folder_.path()); }
    ~PowerFolder() {
        QThreadPool::globalInstance()->waitForDone();
        PowerHistory::setDirectoryOverride(std::nullopt);
        PowerHistoryModel::setRenderingScreenshots(false);
    }
    const std::filesystem::path& path() const { return folder_.path(); }

    // Samples every 3 s from `from` for `seconds`, of the given watts, with or without a UPS.
    void record(Date from, double seconds, double macWatts, std::optional<double> upsWatts = std::nullopt) {
        PowerHistory history(folder_.path());
        for (double s = 0; s <= seconds; s += 3) {
            PowerSample sample;
            sample.mac = macWatts;
            sample.ups = upsWatts;
            history.record(sample, std::nullopt, plus(from, s), 1000 + s);
        }
        history.save(plus(from, seconds), 60, true);
    }

private:
    TestFolder folder_;
};

// Gives a model the fixed moment and the Berlin calendar in Russian.
inline void fix(PowerHistoryModel& model, Date now) {
    model.now = [now] { return now; };
    model.calendar = berlin;
    model.place = russian;
}

// The moment the power pictures are drawn at: the demonstration's own clock, a fixed
// afternoon (a Wednesday at 15:00) in this process's time zone, the zone the demonstration
// history and the views' calendar both follow. Drawn at the wall clock, the pictures
// would follow the hour the tests run at: the demo laptop is off from 23:00 to 07:00.
inline Date demoMoment() {
    return Clock::fromSecondsSince1970(static_cast<double>(QDateTime(QDate(2026, 6, 17), QTime(15, 0)).toSecsSinceEpoch()));
}

// Gives a model the demonstration's clock.
inline void atDemoMoment(PowerHistoryModel& model) {
    model.now = [] { return demoMoment(); };
}

// Lets background loads end and their results arrive.
inline void settle() {
    QThreadPool::globalInstance()->waitForDone();
    pumpQueued();
}

}  // namespace powerViewFixture
