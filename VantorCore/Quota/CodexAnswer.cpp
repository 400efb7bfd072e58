/*
 * Finds the newest rate limits in the end of a JSON-lines log. parseCodex walks the lines from
 * last to first and gives those that mention the limits to readingOf, which collects the windows
 * and the time stamp. The first line with at least one usable window ends the search. A malformed
 * value costs only its own window, time stamp or line, so older lines still get their chance.
 */
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/QuotaText.hpp"

#include <chrono>

namespace {

// Windows longer than ten hours are weekly ones.
constexpr double longestFiveHourMinutes = 600;

std::optional<double> number(const Json::Value& object, std::string_view key) {
    std::optional<Json::Value> member = object.member(key);
    if (!member || member->isNull() || member->isObject() || member->isArray()) return std::nullopt;
    try {
        return member->asReal();
    } catch (const Json::JsonError&) {
        return std::nullopt;  // text or a boolean is no number
    }
}

// "2026-01-05T12:00:00.123Z" with or without a fraction of a second.
std::optional<Date> timestampOf(std::string_view text) {
    // Text without a fraction ends here; the rest handles what this parser refused.
    if (std::optional<Date> whole = IsoDate::parse(text)) return whole;
    const std::size_t dot = text.find('.');
    // The dot must follow the 19 characters of "2026-01-05T12:00:00", and at least one more must
    // come after it.
    if (dot != 19 || text.size() < 21) return std::nullopt;
    std::size_t end = dot + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == dot + 1) return std::nullopt;
    // "2026-01-05T12:00:00.123Z" is parsed as "2026-01-05T12:00:00Z", and the 0.123 seconds cut
    // from ".123" are added afterwards.
    std::string withoutFraction(text.substr(0, dot));
    withoutFraction += text.substr(end);
    std::optional<Date> date = IsoDate::parse(withoutFraction);
    if (!date) return std::nullopt;
    const std::optional<double> fraction = QuotaText::decimal(text.substr(dot, end - dot));
    if (!fraction) return std::nullopt;
    return *date + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*fraction));
}

std::optional<AIQuota::Window> entryOf(const Json::Value& limits, std::string_view key) {
    std::optional<Json::Value> entry = limits.member(key);
    if (!entry || !entry->isObject()) return std::nullopt;
    const std::optional<double> used = number(*entry, "used_percent");
    const std::optional<double> minutes = number(*entry, "window_minutes");
    // Both numbers are required: without the length the kind cannot be told.
    if (!used || !minutes) return std::nullopt;
    AIQuota::Window window;
    // The length decides, not the key: 300 and 600 minutes are five-hour, 10080 is weekly, whether
    // found under "primary" or "secondary".
    window.kind = *minutes > longestFiveHourMinutes ? AIQuota::Window::Kind::week : AIQuota::Window::Kind::fiveHour;
    window.remaining = QuotaText::share(100 - *used);
    // Bounded before the conversion to a date; a number outside the range leaves the window
    // without a reset time.
    if (const std::optional<double> resets = number(*entry, "resets_at"); resets && std::abs(*resets) < 1e11)
        window.resets = Clock::fromSecondsSince1970(*resets);
    return window;
}

std::optional<AIQuota::CodexReading> readingOf(std::string_view line) {
    try {
        const Json::Value object = Json::Value::parse(line, Json::Form::agent);
        if (!object.isObject()) return std::nullopt;
        std::optional<Json::Value> payload = object.member("payload");
        if (!payload || !payload->isObject()) return std::nullopt;
        std::optional<Json::Value> limits = payload->member("rate_limits");
        if (!limits || !limits->isObject()) return std::nullopt;
        AIQuota::CodexReading reading;
        for (std::string_view key : {"primary", "secondary"})
            if (std::optional<AIQuota::Window> window = entryOf(*limits, key)) reading.windows.push_back(std::move(*window));
        if (reading.windows.empty()) return std::nullopt;
        // Without a usable stamp `at` stays empty, and codexReading falls back on the log's
        // modification time.
        if (std::optional<Json::Value> stamp = object.member("timestamp"); stamp && !stamp->isNull()) {
            try {
                reading.at = timestampOf(stamp->asText());
            } catch (const Json::JsonError&) {
                reading.at.reset();  // a time stamp that is not text is none
            }
        }
        return reading;
    } catch (const Json::JsonError&) {
        return std::nullopt;  // not a JSON object: a line cut by the tail, say
    }
}

}  // namespace

std::optional<AIQuota::CodexReading> AIQuota::parseCodex(std::string_view tail) {
    std::size_t end = tail.size();
    while (end > 0) {
        // `end` is the newline after the line, or the end of the text. In "a\nb" the first round
        // has end 3 and takes "b", the second has end 1 and takes "a".
        const std::size_t newline = tail.rfind('\n', end - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        const std::string_view line = tail.substr(start, end - start);
        // A cheap filter that spares parsing most other lines. The words may also stand inside
        // some message, so readingOf still checks the structure.
        if (!line.empty() && line.find("\"rate_limits\"") != std::string_view::npos)
            if (std::optional<CodexReading> reading = readingOf(line)) return reading;
        if (newline == std::string_view::npos) break;
        end = newline;
    }
    return std::nullopt;
}
