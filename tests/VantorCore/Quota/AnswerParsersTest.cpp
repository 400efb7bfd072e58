/*
 * Feeds literal tool output to the parsers of AIQuota and compares the windows, readings or error
 * texts they return. Claude's answer takes two steps, claudeText for the JSON envelope and
 * parseClaude for the usage lines inside it, while parseAgy reads a tab-separated table and
 * parseCodex reads log lines. Whatever a tool reports, a window holds the percentage that remains,
 * limited to 0 to 100. The tests share only constants and small helpers, so they can run in any
 * order.
 */
#include "VantorCore/Quota/AIQuota.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace answerParsersTest {
namespace {

using Kind = AIQuota::Window::Kind;
using Windows = std::vector<AIQuota::Window>;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// 5 January 2026, 16:00 in Berlin (15:00 UTC).
const Date now = at(1767625200);

// Takes any variant that can hold a QuotaError. A success gives a fixed text instead of an
// exception from std::get, so a wrong outcome shows up as a plain mismatch.
std::string errorOf(const auto& result) {
    if (const QuotaError* error = std::get_if<QuotaError>(&result)) return error->message;
    return "(no error)";
}

// An error becomes an empty list, so comparing with a list that has windows fails without
// throwing.
Windows windowsOf(const QuotaResult<Windows>& result) {
    if (const Windows* windows = std::get_if<Windows>(&result)) return *windows;
    return {};
}

// Only a boolean true in is_error makes an error: the text "yes" is ignored and the result is
// used. An envelope that is valid JSON but no object, such as an array, still counts as "not
// JSON".
TEST(ClaudeAnswer, EnvelopeTextsAndErrors) {
    struct Case {
        std::string json;
        std::string error;  // empty: the text below
        std::string text;
    };
    const Case cases[] = {
        {R"({"result":"Current session: 1% used","is_error":false})", "", "Current session: 1% used"},
        {R"({"result":"Current session: 1% used"})", "", "Current session: 1% used"},
        {R"({"is_error":true})", "claude reported an error", ""},
        {R"({"is_error":true,"result":""})", "claude reported an error", ""},
        {R"({"is_error":true,"result":"Invalid API key"})", "Invalid API key", ""},
        {R"({"is_error":"yes","result":"text"})", "", "text"},
        {R"({"result":""})", "no result", ""},
        {R"({"result":5})", "no result", ""},
        {R"({})", "no result", ""},
        {R"([{"result":"x"}])", "not JSON", ""},
        {"Current session: 1% used", "not JSON", ""},
        {"", "not JSON", ""},
    };
    for (const Case& c : cases) {
        const QuotaResult<std::string> result = AIQuota::claudeText(c.json);
        if (c.error.empty()) {
            // ASSERT stops the test here, because std::get on the next line would throw if the
            // variant held the error.
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.json;
            EXPECT_EQ(std::get<std::string>(result), c.text);
        } else {
            EXPECT_EQ(errorOf(result), c.error) << c.json;
        }
    }
    // An error text is cut to its first 200 characters (not bytes).
    std::string long_;
    for (int i = 0; i < 250; ++i) long_ += "é";
    const QuotaResult<std::string> cut = AIQuota::claudeText(R"({"is_error":true,"result":")" + long_ + "\"}");
    // In UTF-8 "é" takes two bytes, so the text has 500 bytes and its first 200 characters are 400
    // bytes. A cut at 200 bytes would leave only 100 characters and fail here.
    EXPECT_EQ(errorOf(cut), long_.substr(0, 400));
}

// The used share is rounded before it is taken from 100: 3.5% counts as 4 and leaves 96. More than
// 100% used leaves 0, not a negative number.
TEST(ClaudeAnswer, UsageLines) {
    struct Case {
        const char* line;
        std::optional<AIQuota::Window> window;  // none: the line is skipped
    };
    const std::optional<AIQuota::Window> skipped;
    // Reset times without a date or year are resolved against now: 5pm in Berlin is one hour
    // later. Only parentheses before the colon name a model, and "all models" in either case means
    // none. The first percentage of a line counts, and a reset that cannot be read costs the
    // window its reset time but not its percentage.
    const Case cases[] = {
        {"Current session: 12% used, resets 5pm (Europe/Berlin)", AIQuota::Window(Kind::fiveHour, std::nullopt, 88, at(1767628800))},
        {"Current week (all models): 40% used, resets Jan 9 at 9am (UTC)", AIQuota::Window(Kind::week, std::nullopt, 60, at(1767949200))},
        {"Current week (model-x only): 3.5% used", AIQuota::Window(Kind::week, "model-x only", 96)},
        {"  \tCurrent Session: 12% used\u00A0", AIQuota::Window(Kind::fiveHour, std::nullopt, 88)},
        {"current session: 12% used", skipped},
        {"Current session: 12% left", skipped},
        {"Current session: 12 % used", skipped},
        {"Current session 12% used", skipped},
        {"Current month: 5% used", skipped},
        {"Current session: 100% used", AIQuota::Window(Kind::fiveHour, std::nullopt, 0)},
        {"Current session: 0% used", AIQuota::Window(Kind::fiveHour, std::nullopt, 100)},
        {"Current session: 250% used", AIQuota::Window(Kind::fiveHour, std::nullopt, 0)},
        {"Current session: 5% of 80% used", AIQuota::Window(Kind::fiveHour, std::nullopt, 95)},
        {"Current week (model-x): 3% used", AIQuota::Window(Kind::week, "model-x", 97)},
        {"Current week: 3% used (model-x)", AIQuota::Window(Kind::week, std::nullopt, 97)},
        {"Current week (ALL MODELS): 3% used", AIQuota::Window(Kind::week, std::nullopt, 97)},
        {"Current week (model-x: 3% used", AIQuota::Window(Kind::week, std::nullopt, 97)},
        {"Current session: 1% used (resets 5pm)", AIQuota::Window(Kind::fiveHour, std::nullopt, 99)},
        {"Current session: 1% used, resets whenever", AIQuota::Window(Kind::fiveHour, std::nullopt, 99)},
        // Twenty digits do not fit a whole number: the line is skipped, nothing breaks.
        {"Current session: 99999999999999999999% used", skipped},
        {"Current week: 12345678901234567890123.5% used", skipped},
    };
    for (const Case& c : cases) {
        // Each line is parsed as a whole answer, so a skipped line leaves nothing and shows as the
        // error below, not as an empty list.
        const QuotaResult<Windows> result = AIQuota::parseClaude(c.line, now);
        if (c.window) EXPECT_EQ(windowsOf(result), Windows{*c.window}) << c.line;
        else EXPECT_EQ(errorOf(result), "no usage lines in the answer") << c.line;
    }

    // Lines are cut at every kind of line break, and kept in their order.
    const std::string text = "Header\r\nCurrent session: 10% used\rCurrent week: 20% used\u2028Current week (m): 30% used\v\f";
    // "Header" is skipped without spoiling the lines after it, and the empty pieces between or
    // after line breaks add no windows.
    EXPECT_EQ(windowsOf(AIQuota::parseClaude(text, now)),
              (Windows{AIQuota::Window(Kind::fiveHour, std::nullopt, 90), AIQuota::Window(Kind::week, std::nullopt, 80),
                       AIQuota::Window(Kind::week, "m", 70)}));
    EXPECT_EQ(errorOf(AIQuota::parseClaude("", now)), "no usage lines in the answer");
}

// The number must touch the sign and use ASCII digits, and the first match wins. Halves are
// rounded up, so 12.5 gives 13 and .5 gives 1. Nothing is limited to 100 here: 2^62 comes back
// whole, while the largest int64, whose nearest double is 2^63, gives no value.
TEST(ClaudeAnswer, PercentInText) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> percent;
    };
    const Case cases[] = {
        {"used 12%", 12}, {"3.5%", 4},     {"12.5% and 7%", 13}, {"0.4%", 0},     {"12 %", std::nullopt},
        {"1.2.3%", std::nullopt}, {"%", std::nullopt}, {"no sign", std::nullopt}, {".5%", 1},
        {"x٣%", std::nullopt}, {"99999999999999999999%", std::nullopt}, {"9223372036854775807%", std::nullopt},
        {"4611686018427387904%", 4611686018427387904},
    };
    for (const Case& c : cases) EXPECT_EQ(AIQuota::percent(c.text), c.percent) << c.text;
}

// This table states what is left, so 72% stays 72 and is not taken from 100. The model of the
// first row, model-a, comes back without a name in both of its windows, while the others keep
// theirs.
TEST(AgyAnswer, LimitTable) {
    const std::string table =
        "Model\tLimit\tLeft\tResets\n"
        "model-a\t5 hour quota remaining\t72%\t2026-01-05T17:00:00Z\n"
        "model-b\tWeekly remaining\t40%\n"
        "model-b\t5 hour limit\t10%\n"
        "model-a\tWeek remaining\t 12.5% \t2026-01-09T10:00:00+01:00\n"
        "model-c\tfive hour and week remaining\t101%\t1970-01-01T00:00:00Z\n"
        "model-c\tweekly remaining\t99999999999999999999%\t1970-01-02T00:00:01Z\n"
        "model-d\tweek remaining\t72\n"
        "model-d\tweek remaining\n"
        "model-d\tweek remaining\tnan%\n"
        "model-d\tmonth remaining\t5%\n"
        "model-e\tweek remaining\t7%\t2026-01-05T17:00:00.5Z\n";
    // Rows that do not say "remaining", have no percent sign or name no known period are dropped.
    // Too large a number is limited to 100 here, unlike in Claude's lines. A reset at second 0 or
    // with a fraction of a second is left out, but its row stays.
    EXPECT_EQ(windowsOf(AIQuota::parseAgy(table)),
              (Windows{AIQuota::Window(Kind::fiveHour, std::nullopt, 72, at(1767632400)),
                       AIQuota::Window(Kind::week, "model-b", 40),
                       AIQuota::Window(Kind::week, std::nullopt, 13, at(1767949200)),
                       AIQuota::Window(Kind::fiveHour, "model-c", 100),
                       AIQuota::Window(Kind::week, "model-c", 100, at(86401)),
                       AIQuota::Window(Kind::week, "model-e", 7)}));
    // None of the rows qualifies: the first has too few columns, the second is empty and the third
    // says "limit" without "remaining".
    EXPECT_EQ(errorOf(AIQuota::parseAgy("a\tb\n\nmodel\t5 hour limit\t5%\n")), "no limit lines in the answer");
}

// Both arguments go in as raw JSON, so a caller writes the quotes of a text stamp itself and can
// pass a bare number to test a stamp of the wrong type.
std::string codexLine(const std::string& timestamp, const std::string& limits) {
    return R"({"timestamp":)" + timestamp + R"(,"type":"event_msg","payload":{"type":"token_count","rate_limits":)" +
           limits + "}}";
}

TEST(CodexAnswer, TheLastLineWithRateLimitsWins) {
    const std::string example = codexLine(
        R"("2026-01-05T12:00:00.000Z")",
        R"({"primary":{"used_percent":25,"window_minutes":300,"resets_at":1767632400},"secondary":{"used_percent":61.5,"window_minutes":10080}})");
    const auto reading = AIQuota::parseCodex(example + "\n");
    // The checks below dereference the optional, so the test must stop here if it is empty.
    ASSERT_TRUE(reading);
    // 61.5% used rounds to 62 and leaves 39. The 300 minutes make a five-hour window and the 10080
    // minutes a week.
    EXPECT_EQ(reading->windows, (Windows{AIQuota::Window(Kind::fiveHour, std::nullopt, 75, at(1767632400)),
                                         AIQuota::Window(Kind::week, std::nullopt, 39)}));
    EXPECT_EQ(reading->at, at(1767614400));

    struct Case {
        std::string tail;
        // Empty when no line of the tail gives a reading.
        std::optional<AIQuota::CodexReading> reading;
        const char* why;
    };
    const auto one = [](Kind kind, int remaining, std::optional<Date> stamp) {
        return AIQuota::CodexReading{{AIQuota::Window(kind, std::nullopt, remaining)}, stamp};
    };
    const std::string newer = codexLine(R"("2026-01-06T00:00:00Z")", R"({"primary":{"used_percent":10,"window_minutes":600}})");
    // 601 minutes are already counted as a week, and the fraction in the stamp is kept as half a
    // second.
    const std::string older = codexLine(R"("2026-01-04T00:00:00.5Z")", R"({"primary":{"used_percent":20,"window_minutes":601}})");
    // A bad stamp only leaves the reading without a time, whereas a percentage of the wrong type
    // gives no reading at all. Used shares outside the range are limited: 120 leaves 0 and -10
    // leaves 100.
    const Case cases[] = {
        {newer + "\n" + older + "\n", one(Kind::week, 80, at(1767484800.5)), "the later line, though older by its stamp"},
        {older + "\n" + codexLine("1", R"({"primary":{"used_percent":10}})") + "\n", one(Kind::week, 80, at(1767484800.5)),
         "a later line without window_minutes falls back"},
        {codexLine("7", R"({"primary":{"used_percent":120,"window_minutes":5}})"), one(Kind::fiveHour, 0, std::nullopt),
         "a stamp that is no text"},
        {codexLine(R"("yesterday")", R"({"secondary":{"used_percent":-10,"window_minutes":5}})"),
         one(Kind::fiveHour, 100, std::nullopt), "an unreadable stamp"},
        {codexLine(R"("2026-01-06T00:00:00Z")", R"({"primary":{"used_percent":1e30,"window_minutes":1e30,"resets_at":1e300}})"),
         one(Kind::week, 0, at(1767657600)), "huge numbers are limited, an impossible reset dropped"},
        {codexLine(R"("2026-01-06T00:00:00Z")", R"({"primary":{"used_percent":"5","window_minutes":300}})"), std::nullopt,
         "a percentage as text"},
        {R"({"note":"\"rate_limits\" in a text","rate_limits":{"primary":{"used_percent":1,"window_minutes":1}}})",
         std::nullopt, "no payload object"},
        {R"(t_limits":{"primary":{"used_percent":1,"window_minutes":1}}}})", std::nullopt, "a line cut by the tail"},
        {"", std::nullopt, "nothing"},
    };
    for (const Case& c : cases) {
        const auto got = AIQuota::parseCodex(c.tail);
        // Whether there is a reading is compared first, so the lines below dereference both
        // optionals only when both hold one.
        ASSERT_EQ(got.has_value(), c.reading.has_value()) << c.why;
        if (!got) continue;
        EXPECT_EQ(got->windows, c.reading->windows) << c.why;
        EXPECT_EQ(got->at, c.reading->at) << c.why;
    }
}

}  // namespace
}  // namespace answerParsersTest
