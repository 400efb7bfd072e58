/*
 * Prepares readings for display without keeping any state: it merges and sorts lists of processes
 * and temperatures, and writes numbers, dates and sizes as text. The number functions share one
 * rule: a double is tested before it is turned into a whole number, and one that fails the test
 * becomes the dash. The sorting functions take their list by value, so the caller's copy keeps its
 * order unless it is moved in.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "TavrinDesign/ShortTime.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace Cards {

namespace {

// The smallest double past the range of a 64-bit whole number.
constexpr double beyondWholeRange = 9223372036854775808.0;  // 2^63

// Both bounds are exclusive because 2^63 itself no longer fits a signed 64-bit number. The largest
// double below it is already whole, so rounding can't push a passed value over the limit. NaN and
// the infinities fail as well.
bool representable(double value) {
    return std::isfinite(value) && value > -beyondWholeRange && value < beyondWholeRange;
}

template <class Item, class Key>
std::vector<Item> largestFirst(std::vector<Item> items, Key key) {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return key(a) > key(b); });
    return items;
}

QDateTime localTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

}  // namespace

std::vector<ProcessSample> groupedByApp(const std::vector<ProcessSample>& processes) {
    std::vector<ProcessSample> entries;
    std::map<std::string, std::size_t> entryOf;
    for (const ProcessSample& process : processes) {
        // An app name and a plain process name share one key space, so a process without an app
        // whose name equals another's app name joins that entry.
        const std::string key = process.appName.value_or(process.name);
        auto found = entryOf.find(key);
        if (found == entryOf.end()) {
            // The map stores an index and not a pointer, since `entries` may move its elements as
            // it grows.
            entryOf.emplace(key, entries.size());
            entries.push_back(process);
            continue;
        }
        ProcessSample& entry = entries[found->second];
        entry.cpuPercent += process.cpuPercent;
        entry.memoryBytes += process.memoryBytes;
        // Both sizes belong to a single process and would be wrong beside a sum; without them
        // memoryDetail() returns nothing for a merged entry.
        entry.realBytes.reset();
        entry.privateBytes.reset();
    }
    return entries;
}

std::optional<std::string> memoryDetail(const ProcessSample& process) {
    std::string text;
    if (process.realBytes) text = "реальная " + formatMegabytesOrGigabytes(*process.realBytes);
    if (process.privateBytes) {
        if (!text.empty()) text += " · ";
        text += "собственная " + formatMegabytesOrGigabytes(*process.privateBytes);
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::string_view deviceSymbol(std::string_view kind) {
    if (kind == "headphones") return "airpodspro";
    if (kind == "keyboard") return "keyboard";
    if (kind == "mouse") return "magicmouse";
    if (kind == "trackpad") return "rectangle.and.hand.point.up.left";
    return "dot.radiowaves.left.and.right";
}

std::vector<ProcessSample> byCPU(std::vector<ProcessSample> processes) {
    return largestFirst(std::move(processes), [](const ProcessSample& p) { return p.cpuPercent; });
}

std::vector<ProcessSample> byMemory(std::vector<ProcessSample> processes) {
    return largestFirst(std::move(processes), [](const ProcessSample& p) { return p.memoryBytes; });
}

std::vector<ProcessSample> byDiskIO(std::vector<ProcessSample> processes) {
    return largestFirst(std::move(processes), [](const ProcessSample& p) { return p.diskIO(); });
}

std::vector<SensorReport::Temperature> hottestFirst(std::vector<SensorReport::Temperature> temperatures) {
    // A reading that is not a number sorts last rather than breaking the order.
    return largestFirst(std::move(temperatures), [](const SensorReport::Temperature& t) {
        return std::isnan(t.celsius) ? -HUGE_VAL : t.celsius;
    });
}

std::string shortDateTime(Date date, Date now) {
    const QLocale locale;
    const QDateTime when = localTime(date);
    // Calendar days are compared, not elapsed time: 23:59 seen at 00:01 already gets the long
    // form.
    if (when.date() == localTime(now).date()) return TavrinDesign::shortTimeText(when.time(), locale).toStdString();
    return TavrinDesign::abbreviatedDateTimeText(when, locale).toStdString();
}

std::string historySpanText(const std::vector<MetricHistory::Point>& points) {
    const double span = points.size() < 2 ? 0 : Clock::secondsBetween(points.front().date, points.back().date);
    // Points whose dates run backwards or coincide count as no span. A span of 59.9 is cut to 59
    // and stays in seconds; 150 becomes 2.5 and is cut to 2 minutes.
    const double seconds = std::isfinite(span) && span > 0 ? std::floor(span) : 0;
    if (seconds < 60) return cutText(seconds) + " с";
    return cutText(seconds / 60) + " мин";
}

std::string percentText(double share) {
    // Tested before the sign is added, so a NaN share gives a bare dash with no percent sign.
    if (!std::isfinite(share)) return std::string(noFigure);
    return roundedText(share * 100) + "%";
}

std::string roundedText(double value) {
    if (!representable(value)) return std::string(noFigure);
    return NumberText::rounded(value);
}

std::string cutText(double value) {
    if (!representable(value)) return std::string(noFigure);
    return NumberText::truncated(value);
}

std::string roundedCelsiusText(double celsius) { return roundedText(celsius) + " °C"; }

std::string fixedText(double value, int digits) {
    if (!std::isfinite(value)) return std::string(noFigure);
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals. A higher `digits` may overflow the buffer, which to_chars reports as an error,
    // and the dash is returned.
    char buffer[400];  // the longest fixed form of a double, with its digits
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (error != std::errc()) return std::string(noFigure);
    return std::string(buffer, end);
}

std::string byteTotalText(double bytes) {
    if (!representable(bytes)) return std::string(noFigure);
    // The cast drops a fraction of a byte; outside the tested range it would be undefined
    // behaviour.
    return formatByteSize(static_cast<std::int64_t>(bytes));
}

std::string isolatedLeftToRight(std::string_view text) { return "\u2066" + std::string(text) + "\u2069"; }

}  // namespace Cards
