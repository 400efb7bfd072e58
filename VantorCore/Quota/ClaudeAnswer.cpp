/*
 * Works in two steps: claudeText unwraps the JSON envelope into the answer's text or an error, and
 * parseClaude turns that text into windows line by line. In a line such as "Current session: 30%
 * used", the part before the first colon decides the kind, and the part after it gives the share
 * and perhaps the reset time. Lines of another shape are skipped; an answer without a single
 * window is an error.
 */
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/QuotaText.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <algorithm>

namespace {

// The scope in parentheses between the label and the ":"; "all models" is the whole account.
std::optional<std::string> scopeOf(std::string_view line, std::size_t colon) {
    const std::size_t open = line.find('(');
    // A parenthesis after the colon belongs to the value, not to the label.
    if (open == std::string_view::npos || open > colon) return std::nullopt;
    const std::size_t close = line.find(')', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string scope(line.substr(open + 1, close - open - 1));
    // Compared in lower case, but any other scope keeps its own spelling.
    if (Text::lowered(scope) == "all models") return std::nullopt;
    return scope;
}

std::optional<AIQuota::Window> windowOf(std::string_view line, Date now) {
    constexpr std::string_view current = "Current ";
    // This prefix must match exactly, while the label after it is compared in lower case.
    if (line.substr(0, current.size()) != current) return std::nullopt;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string label = Text::lowered(std::string(line.substr(current.size(), colon - current.size())));
    const std::string_view rest = line.substr(colon + 1);
    const std::optional<std::int64_t> used = AIQuota::percent(rest);
    // The share is subtracted from 100 below, so a percentage that is not marked as used must not
    // pass.
    if (!used || rest.find("used") == std::string_view::npos) return std::nullopt;

    AIQuota::Window window;
    if (label.starts_with("session")) {
        // A session window gets no scope, even when its label has parentheses.
        window.kind = AIQuota::Window::Kind::fiveHour;
    } else if (label.starts_with("week")) {
        window.kind = AIQuota::Window::Kind::week;
        window.scope = scopeOf(line, colon);
    } else {
        return std::nullopt;
    }
    constexpr std::string_view resets = "resets ";
    if (const std::size_t at = rest.find(resets); at != std::string_view::npos)
        window.resets = AIQuota::resetDate(rest.substr(at + resets.size()), now);
    // 30 used leaves 70, and 130 used leaves 0.
    window.remaining = static_cast<int>(std::clamp<std::int64_t>(100 - *used, 0, 100));  // used is never negative
    return window;
}

}  // namespace

QuotaResult<std::string> AIQuota::claudeText(std::string_view json) {
    try {
        const Json::Value envelope = Json::Value::parse(json, Json::Form::agent);
        if (!envelope.isObject()) return QuotaError("not JSON");
        std::string text;
        if (std::optional<Json::Value> result = envelope.member("result")) {
            // Caught here because the outer handler would report a result of the wrong type as
            // "not JSON".
            try {
                text = result->asText();
            } catch (const Json::JsonError&) {
                text.clear();  // a result that is not a string counts as none
            }
        }
        bool failed = false;
        if (std::optional<Json::Value> flag = envelope.member("is_error")) {
            try {
                failed = flag->asBool();
            } catch (const Json::JsonError&) {
                failed = false;  // only the boolean true marks an error
            }
        }
        // Checked before the empty text, so a reported failure without a message is still told
        // apart from a missing result.
        if (failed) return QuotaError(text.empty() ? "claude reported an error" : Text::shortened(text, 200, ""));
        if (text.empty()) return QuotaError("no result");
        return text;
    } catch (const Json::JsonError&) {
        return QuotaError("not JSON");
    }
}

QuotaResult<std::vector<AIQuota::Window>> AIQuota::parseClaude(std::string_view text, Date now) {
    std::vector<Window> windows;
    for (std::string_view line : QuotaText::lines(text))
        if (std::optional<Window> window = windowOf(QuotaText::trimmed(line), now)) windows.push_back(std::move(*window));
    if (windows.empty()) return QuotaError("no usage lines in the answer");
    return windows;
}
