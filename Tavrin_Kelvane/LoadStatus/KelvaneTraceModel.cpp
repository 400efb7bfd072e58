#include "Tavrin_Kelvane/LoadStatus/KelvaneTraceModel.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "Tavrin_Kelvane/LoadStatus/LaneWords.hpp"
#include "Tavrin_Kelvane/LoadStatus/TimeOfDay.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace KelvaneTraceModel {

namespace {

// Minutes rounded half away from zero, kept where a whole number can hold them.
long long wholeMinutes(double span) {
    const double minutes = std::round(span / 60);
    if (!std::isfinite(minutes)) return 0;
    return static_cast<long long>(std::clamp(minutes, -1e15, 1e15));
}

Date minus(Date now, double seconds) {
    if (!std::isfinite(seconds)) return now;
    return now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// A word that is none of the four levels counts as the normal lane.
int laneOf(const std::string& word) {
    const std::optional<LoadLevel> level = parseLoadLevel(word);
    return level ? rank(*level) : 0;
}

}  // namespace

QString spanCaption(double span) {
    const long long minutes = wholeMinutes(span);
    if (minutes > 119) return QStringLiteral("−%1 ч").arg(minutes / 60);
    return QStringLiteral("−%1 мин").arg(minutes);
}

TavrinDesign::TavrinTrace trace(const std::optional<RemoteTrace>& trace, double span, Date now, double height,
                                const QLocale& locale) {
    const Date from = minus(now, span);
    TavrinDesign::TavrinTrace strip;
    strip.lanes = LaneWords::names();
    std::optional<int> lastLane;
    if (trace) {
        for (const RemoteTrace::Run& run : trace->runs) {
            if (run.end < from) continue;
            lastLane = laneOf(run.level);
            strip.steps.push_back({std::max(run.start, from), run.end, *lastLane});
        }
        strip.events = trace->jobStarts;
    }
    const std::optional<Date> since = trace ? currentLevelSince(*trace) : std::nullopt;
    if (!lastLane) strip.changeText = QStringLiteral("След копится");
    else if (since) strip.changeText = LaneWords::title(*lastLane) + QStringLiteral(" с ") + shortTimeOfDay(*since, locale);
    if (since && *since > from) strip.change = *since;
    strip.from = from;
    strip.to = now;
    strip.spanText = spanCaption(span);
    strip.nowText = QStringLiteral("сейчас");
    strip.label = QStringLiteral("Нагрузка за ") + strip.spanText.mid(1);
    strip.hue = TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane);
    strip.height = height;
    strip.showsCaption = true;
    strip.freshFor = freshFor;
    return strip;
}

}  // namespace KelvaneTraceModel
