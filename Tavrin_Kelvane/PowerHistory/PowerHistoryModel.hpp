#pragma once
// What the power-history views show: the period the owner looks at, the power summary
// of that period and the summary of the current day. Summaries are read off the GUI
// thread and published on it; a result that a newer request made stale is dropped.
// Each view owns its own model, so two views never share a period.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"
#include "VantorCore/Power/PowerOutage.hpp"
#include "VantorCore/Power/PowerSummary.hpp"
#include "VantorCore/Readings/PowerPeriod.hpp"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class PowerHistoryModel : public QObject {
    Q_OBJECT

public:
    explicit PowerHistoryModel(QObject* parent = nullptr);

    const PowerPeriod& period() const { return period_; }
    // A different period starts reload(); an equal one does nothing.
    void setPeriod(const PowerPeriod& period);
    // The period's summary; absent until the first load ended, never absent again.
    const std::optional<PowerSummary>& summary() const { return summary_; }
    // Today in hourly bars; absent until the first load ended.
    const std::optional<PowerSummary>& today() const { return today_; }
    // The generation of the latest reload().
    std::int64_t loading() const { return loading_; }

    // Reads both summaries in the background; only the latest request's results appear.
    void reload();
    // The same reading done at once on the calling thread (for renders).
    void load();

    // The title of the shown period: "Сегодня", "Вчера", a weekday and date, a week's
    // first and last day, a month and year, or a custom range with years.
    std::string title() const;
    // The latest outage of the last five years, read afresh on each call.
    std::optional<PowerOutage> lastOutage() const;

    // The current moment; the system clock unless a test gives another.
    std::function<Date()> now = [] { return Clock::now(); };
    // The calendar periods are cut in and the place dates are written for; this
    // process's unless a test gives others.
    PowerPeriod::Calendar calendar = PowerTexts::currentCalendar();
    PowerTexts::Place place = PowerTexts::currentPlace();

    // While screenshots are rendered, views load at once and keep no timers running.
    static bool renderingScreenshots();
    static void setRenderingScreenshots(bool rendering);

Q_SIGNALS:
    // `summary` or `today` was published.
    void changed();

private:
    struct Read {
        PowerSummary summary;
        PowerSummary today;
    };
    static Read readAt(const PowerPeriod::Interval& interval, Date moment, const PowerPeriod::Calendar& calendar,
                       const std::optional<std::string>& zone);
    std::optional<std::string> zone() const;

    PowerPeriod period_;
    std::optional<PowerSummary> summary_;
    std::optional<PowerSummary> today_;
    std::int64_t loading_ = 0;
};
