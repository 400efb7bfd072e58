/*
 * Turns one log line into a record in two stages: a compiled pattern cuts out the time stamp,
 * process id and hash, then the stamp and the id are converted on their own. A stage that fails
 * ends the parse with nothing, so a half-filled record never comes out. The pattern is shared by
 * all threads, while the date reader, which changes as it is used, exists once per thread.
 */
#include "VantorCore/NetTrail/ResolverLog.hpp"

#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace ResolverLog {

namespace {

const Text::Pattern& compiledLine() {
    static const Text::Pattern pattern(linePattern);  // a constant: it always compiles
    return pattern;
}

// One date reader per thread, so setting its zone and reading stay one step.
struct DateReader {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::string zone;
    bool usable = false;

    DateReader() {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd HH:mm:ss.SSS"),
                                                         icu::Locale("en_US_POSIX"), status);
        usable = U_SUCCESS(status);
        // Strict reading, so that a month 13 is refused and not carried over into the next year.
        if (usable) format->setLenient(false);
    }

    std::optional<Date> read(const std::string& text, const std::string& timeZone) {
        if (!usable) return std::nullopt;
        // The zone is set again only when it changes. The test for an empty zone covers the first
        // call, where an empty `timeZone` would otherwise equal the initial value and be skipped.
        if (timeZone != zone || zone.empty()) {
            format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
            zone = timeZone;
        }
        icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
        icu::ParsePosition position(0);
        UDate millis = format->parse(input, position);
        // ICU stops quietly at the first character it can't use, so the position must also have
        // reached the end of the text.
        if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
        return Date{} + std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(millis)));
    }
};

}  // namespace

std::optional<Ask> parse(std::string_view line, const std::string& timeZone) {
    std::vector<Text::Pattern::Match> found = compiledLine().matches(line);
    if (found.empty() || found.front().groups.size() < 3) return std::nullopt;
    const auto& groups = found.front().groups;
    if (!groups[0] || !groups[1] || !groups[2]) return std::nullopt;

    // The time stamp keeps three digits of its fraction; the rest are dropped, not rounded.
    std::string stamp = *groups[0];
    std::size_t dot = stamp.rfind('.');
    // With "2024-01-02 03:04:05.123456" the dot is at 19 and six digits follow, so the stamp is
    // cut to 23 characters, ending in ".123".
    if (dot != std::string::npos && stamp.size() - dot - 1 >= 4) stamp.resize(dot + 4);

    thread_local DateReader reader;
    std::optional<Date> time = reader.read(stamp, timeZone);
    if (!time) return std::nullopt;
    std::optional<std::int32_t> pid = TextFile::wholeNumber<std::int32_t>(*groups[1]);
    if (!pid) return std::nullopt;
    return Ask{*time, *pid, *groups[2]};
}

}  // namespace ResolverLog
