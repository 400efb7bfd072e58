#include "VantorCore/Text/Visible.hpp"

#include <gtest/gtest.h>

namespace visibleTest {

namespace {

TEST(Visible, WritesOutControlsAndIllFormedBytesAndKeepsPrintableText) {
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"plain label · ü € 😀 שלום", "plain label · ü € 😀 שלום"},
        // A title change, a screen clear and a forged second line.
        {"x\x1B]0;PWNED\a\x1B[2J\nFAKE", "x\\e]0;PWNED\\x07\\e[2J\\nFAKE"},
        {"a\tb\rc", "a\\tb\\x0dc"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7F", "del\\x7f"},
        // C1 controls, as UTF-8 (CSI U+009B, NEL U+0085) and as raw 8-bit bytes.
        {"\xC2\x9B" "2J \xC2\x85", "\\xc2\\x9b2J \\xc2\\x85"},
        {"\x9B" "2J", "\\x9b2J"},
        // Ill-formed UTF-8: a cut sequence, an overlong slash, a lone byte; U+00A0 and
        // U+FFFD themselves are printable.
        {"\xE2\x82" "x \xC0\xAF \xFF", "\\xe2\\x82x \\xc0\\xaf \\xff"},
        {"\xC2\xA0\xEF\xBF\xBD", "\xC2\xA0\xEF\xBF\xBD"},
        // A backslash stays as it is.
        {"C:\\dir", "C:\\dir"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::visible(c.text), c.shown) << c.shown;
}

}  // namespace

}  // namespace visibleTest
