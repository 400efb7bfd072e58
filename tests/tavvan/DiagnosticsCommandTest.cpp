/*
 * Runs the built program's sensors and explain commands and checks exit status, standard output
 * and standard error, then calls two text functions directly with tables of cases. Sensor readings
 * and process details differ from machine to machine, so the command tests check the shape of the
 * output and not exact values. The helpers split output into lines and walk parsed JSON
 * recursively.
 */
#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "tavvan/DiagnosticTexts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace diagnosticsCommandTest {
namespace {

using tavvantest::runTavvan;

// getline drops the newline and gives no extra entry for a final one: "a\nb\n" yields two lines,
// and empty text yields none.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every object's keys in the order the text gives them are sorted, and no value is null.
void expectSortedWithoutNulls(const nlohmann::ordered_json& value, const std::string& where) {
    if (value.is_object()) {
        // Starts empty, and the comparison below is strict, so an empty key would fail too.
        // Strings compare by byte, which puts upper-case letters before lower-case ones.
        std::string previous;
        for (const auto& [key, member] : value.items()) {
            EXPECT_LT(previous, key) << where;
            previous = key;
            expectSortedWithoutNulls(member, where + "." + key);
        }
    } else if (value.is_array()) {
        // Elements keep their order unchecked, since only object keys must be sorted; their
        // contents are still walked. All elements share the label "[]", so a failure names the
        // array but not the index.
        for (const auto& element : value) expectSortedWithoutNulls(element, where + "[]");
    } else {
        EXPECT_FALSE(value.is_null()) << where;
    }
}

TEST(SensorsCommand, ReportAsIndentedJsonWithSortedFieldNames) {
    const auto ran = runTavvan({"sensors"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    // This has to stop the test on empty output, because back() on an empty string is undefined.
    ASSERT_FALSE(ran.out.empty());
    EXPECT_EQ(ran.out.back(), '\n');
    const auto lines = linesOf(ran.out);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "{");
    // rfind with position 0 can match only at the start, so it means "starts with": two spaces of
    // indentation, then a quoted field name.
    EXPECT_EQ(lines[1].rfind("  \"", 0), 0u) << lines[1];
    // ordered_json keeps the keys in text order. The plain json type sorts them itself, and the
    // order check would then pass for any output.
    const auto report = nlohmann::ordered_json::parse(ran.out);
    expectSortedWithoutNulls(report, "report");
    for (const char* key : {"model", "chip", "osVersion", "uptimeSeconds", "temperatures", "fans", "hasFans",
                            "networkInBytesPerSec", "networkOutBytesPerSec", "diskReadBytesPerSec",
                            "diskWriteBytesPerSec"})
        EXPECT_TRUE(report.contains(key)) << key;
    EXPECT_TRUE(report["uptimeSeconds"].is_number());
    EXPECT_TRUE(report["hasFans"].is_boolean());
}

TEST(SensorsCommand, KeysListOnlyNumericKeys) {
    const auto ran = runTavvan({"sensors", "--keys"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    // Without hwmon chips there is no controller and nothing is printed; with them each
    // line is a four-character key, its four-character type and a number.
    for (const std::string& line : linesOf(ran.out)) {
        // Key at 0 to 3, space at 4, type at 5 to 8, space at 9, number from 10. More than ten
        // characters means the number has at least one, and the indexes below stay in range.
        ASSERT_GT(line.size(), 10u) << line;
        EXPECT_EQ(line[4], ' ') << line;
        EXPECT_EQ(line[9], ' ') << line;
        double number = 0;
        // from_chars skips no leading blanks and stops at the first character that doesn't fit.
        // Ending at the line's end therefore proves the whole rest is one number; "45.5C" would
        // stop at the C.
        const auto parsed = std::from_chars(line.data() + 10, line.data() + line.size(), number);
        EXPECT_EQ(parsed.ptr, line.data() + line.size()) << line;
    }
}

TEST(ExplainCommand, WithoutAValidPidEndsWithStatus2AndPrintsNothing) {
    // 2147483648 is one more than the largest signed 32-bit number. The last case has a usable
    // pid, but not as the first argument.
    const std::vector<std::vector<std::string>> lines = {
        {"explain"}, {"explain", "abc"}, {"explain", "0x10"}, {"explain", ""}, {"explain", " 12"},
        {"explain", "12abc"}, {"explain", "2147483648"}, {"explain", "1.5"}, {"explain", "--json", "1"},
    };
    for (const auto& arguments : lines) {
        const auto ran = runTavvan(arguments);
        const std::string shown = arguments.size() > 1 ? arguments[1] : "(none)";
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_EQ(ran.out, "") << shown;
        EXPECT_EQ(ran.err, "") << shown;
    }
}

TEST(ExplainCommand, PrintsTheClassificationOfALiveProcess) {
    // The test's own process is certain to be alive while the command looks at it.
    const std::string me = std::to_string(::getpid());
    const auto ran = runTavvan({"explain", me});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    const auto lines = linesOf(ran.out);
    ASSERT_FALSE(lines.empty());
    // The spaces around the number keep pid 12 from matching inside 123.
    EXPECT_NE(lines.front().find(" pid " + me + " ppid "), std::string::npos) << ran.out;
    // No multiplexer runs here: the classification is all there is.
    EXPECT_EQ(lines.back().rfind("→ ", 0), 0u) << ran.out;
}

TEST(ExplainCommand, PidOneWithAMultiplexerSocketPrintsOnlyTheClassification) {
    TestFolder folder;
    const std::string home = folder.path().string();
    // A socket file where the multiplexer keeps its control socket.
    std::filesystem::create_directories(home + "/.local/state/quillo-core/default");
    { std::ofstream(home + "/.local/state/quillo-core/default/default.sock"); }
    // HOME points the program at the temporary folder. The socket there is a plain file that
    // nothing listens on, and the run must still end with status 0 and no error text.
    const auto ran = runTavvan({"explain", "1"}, {{"HOME", home}});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    const auto lines = linesOf(ran.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(" pid 1 ppid "), std::string::npos) << ran.out;
    for (const std::string& line : lines) EXPECT_NE(line.rfind("quillo:", 0), 0u) << line;
}

TEST(DiagnosticTexts, TerminalLine) {
    struct Case {
        std::optional<std::string> name;
        std::optional<bool> vantor;
        const char* line;
    };
    // An empty name reads like a missing one, and false reads like no value: only true adds the
    // ending.
    const Case cases[] = {
        {"build", std::nullopt, "quillo: q-7 (claude, build)"},
        {std::nullopt, std::nullopt, "quillo: q-7 (claude)"},
        {"", false, "quillo: q-7 (claude)"},
        {"build", true, "quillo: q-7 (claude, build), started from Kelvane"},
        {std::nullopt, true, "quillo: q-7 (claude), started from Kelvane"},
        {"build", false, "quillo: q-7 (claude, build)"},
    };
    for (const Case& c : cases) {
        QuilloTerminal terminal;
        terminal.address = "q-7";
        terminal.agent = "claude";
        terminal.name = c.name;
        terminal.vantor = c.vantor;
        EXPECT_EQ(tavvan::quilloLine(terminal), c.line);
    }
}

TEST(DiagnosticTexts, ShortestNumberReadsBackTheSameDouble) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers keep a ".0". The cases pin both switches to an exponent: 0.0001 is written out
    // but 0.00001 is not, and 1e15 is written out but 1e16 is not.
    const Case cases[] = {
        {45.5, "45.5"},  {1200, "1200.0"}, {0, "0.0"},       {-3, "-3.0"},     {0.1, "0.1"},
        {0.0001, "0.0001"}, {0.00001, "1e-05"}, {1e15, "1000000000000000.0"}, {1e16, "1e+16"},
        {100000000, "100000000.0"}, {1.0 / 3, "0.3333333333333333"},
    };
    for (const Case& c : cases) {
        const std::string text = tavvan::shortestNumber(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        // Exact equality is intended: the sixteen digits of 0.3333333333333333 must give back the
        // very same double as 1.0 / 3.
        EXPECT_EQ(std::stod(text), c.value) << text;
    }
}

}  // namespace

}  // namespace diagnosticsCommandTest
