/*
 * Checks the removal of terminal escapes and carriage returns in two ways. Fixed cases pin the
 * edges by hand, then random strings are run through both plain and an ICU regular expression, and
 * the two results must agree.
 */
#include "TermCore/Text/PlainText.hpp"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <random>

namespace plainTextTest {
namespace {

using TerminalText::plain;

TEST(TerminalTextPlain, RemovesEscapesAndCarriageReturns) {
    // Removal is a single pass: in ESC ESC [m the second ESC starts a sequence that goes, and the
    // first one stays without being joined to what follows.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\x1B[1;31mred\x1B[0m", "red"},
        {"\x1B]0;title\x07" "after", "after"},
        {"\x1B]8;;http://x\x1B\\link\x1B]8;;\x1B\\", "link"},
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"\x1B" "7saved", "\x1B" "7saved"},                           // 7 is outside 0x40-0x5F
        {"\x1B[38:2:1:2:3mx", "\x1B[38:2:1:2:3mx"},                   // the colon is no parameter byte
        {"\x1B[?25l\x1B[2 q\x1B[>c", ""},                             // private marks, an intermediate
        {"\x1B(Bx\x1B" "Dy\x1B" "cz", "\x1B(Bxy\x1B" "cz"},              // D goes; ( and c lie outside @-Z and \-_
        {"\x1B]unended", "unended"},                                  // no terminator: ESC ] as a two-byte escape
        {"\x1B[12", "\x1B[12"},                                       // a sequence cut short stays
        {"\x1B", "\x1B"},
        {"\x1B\x1B[m", "\x1B"},
        {"plain text, ünïcödé 🙂", "plain text, ünïcödé 🙂"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(plain(in), out) << testing::PrintToString(in);
}

// The same four branches as one regular expression, every match replaced by nothing.
std::string byPattern(const std::string& text) {
    // The order of the branches decides the result. A title sequence without its end fails the
    // first branch and falls to the two-character one, which takes just ESC and "]". "[" is in
    // neither range of that branch, so a cut-off ESC [12 matches nothing.
    static const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(
        "\x1B\\][^\x07\x1B]*(?:\x07|\x1B\\\\)|\x1B\\[[0-9;?<=>]*[ -/]*[@-~]|\x1B[@-Z\\\\-_]|\r");
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, where, status));
    // The matcher refers to this string and does not copy it, so it has to outlive the matcher.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    std::string out;
    matcher->replaceAll("", status).toUTF8String(out);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

TEST(TerminalTextPlain, RemovesExactlyWhatTheEscapePatternMatches) {
    // The pieces sit on and beside the edges of the pattern's ranges, such as "@", "Z", "_", "~"
    // and DEL. "é" is added whole, so the text is valid UTF-8 and survives the conversion in
    // byPattern.
    const std::vector<std::string> pieces{"\x1B", "\x07", "\r", "\n", "[", "]", "\\", "7", "1", ";", ":", "?",
                                          " ",    "/",    "m",  "~",  "@", "Z", "_",  "a", "é", "(", "\x7F"};
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937 random(33);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        ASSERT_EQ(plain(text), byPattern(text)) << testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace plainTextTest
