/*
 * Turns the tab-separated lines of an answer into quota windows. Each line is cut into trimmed
 * fields: a name, a label, a percentage and perhaps a reset time. Lines without a percentage, the
 * word "remaining" or a known window length are skipped, and only an answer with no usable line at
 * all is an error.
 */
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/QuotaText.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <algorithm>

namespace {

// Dates before the second day of 1970 are a zero or missing time stamp.
constexpr double earliestReset = 86400;

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // After the last tab npos serves as the length and takes the rest of the line. An empty
        // line still gives one empty field.
        fields.push_back(QuotaText::trimmed(line.substr(start, tab == std::string_view::npos ? tab : tab - start)));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// A missing or unusable time costs only the reset; the window itself is kept.
std::optional<Date> resetOf(const std::vector<std::string_view>& fields) {
    if (fields.size() < 4) return std::nullopt;
    const std::optional<Date> date = IsoDate::parse(fields[3]);
    if (!date || Clock::secondsSince1970(*date) < earliestReset) return std::nullopt;
    return date;
}

}  // namespace

QuotaResult<std::vector<AIQuota::Window>> AIQuota::parseAgy(std::string_view text) {
    std::vector<Window> windows;
    std::vector<std::string> seen;
    for (std::string_view line : QuotaText::lines(text)) {
        const std::vector<std::string_view> fields = fieldsOf(line);
        if (fields.size() < 3 || !fields[2].ends_with('%')) continue;
        const std::optional<double> value = QuotaText::decimal(fields[2].substr(0, fields[2].size() - 1));
        if (!value) continue;
        const std::string label = Text::lowered(std::string(fields[1]));
        if (label.find("remaining") == std::string::npos) continue;
        Window window;
        // Tested before "week", so a label that holds both counts as five-hour.
        if (label.find("five hour") != std::string::npos || label.find("5 hour") != std::string::npos)
            window.kind = Window::Kind::fiveHour;
        else if (label.find("week") != std::string::npos)
            window.kind = Window::Kind::week;
        else
            continue;
        const std::string name(fields[0]);
        // Only names of accepted lines get here, so a heading cannot become the first. The first
        // name stands for the whole account: names A, A, B give no scope, no scope and "B".
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
        if (name != seen.front()) window.scope = name;
        window.resets = resetOf(fields);
        window.remaining = QuotaText::share(*value);
        windows.push_back(std::move(window));
    }
    if (windows.empty()) return QuotaError("no limit lines in the answer");
    return windows;
}
