// The literals read off a pattern: what plain patterns give, what gives nothing, and that no
// text the engine finds a match in lacks every literal.

#include "VantorCore/Text/Pattern.hpp"
#include "VantorCore/Text/RequiredLiterals.hpp"

#include <gtest/gtest.h>

namespace requiredLiteralsTest {
namespace {

using Literals = std::optional<std::vector<std::string>>;

TEST(RequiredLiterals, PlainPatternsGiveALiteralPerBranch) {
    struct Case {
        const char* pattern;
        Literals literals;
    };
    const Case cases[] = {
        {"error:", std::vector<std::string>{"error:"}},
        {"warning: .*deprecated", std::vector<std::string>{"deprecated"}},
        {"FAILED|Error [0-9]+", std::vector<std::string>{"FAILED", "Error "}},
        {"colou?r", std::vector<std::string>{"colo"}},
        {"ab*c", std::vector<std::string>{"a"}},
        {"ab+c", std::vector<std::string>{"ab"}},
        {"^make: \\*\\*\\*", std::nullopt},       // escapes are not read
        {"(?i)error", std::nullopt},             // inline options
        {"(a+)+$", std::nullopt},                // groups
        {"a{2,3}", std::nullopt},                // counted repeats
        {"x|.*", std::nullopt},                  // a branch that holds no literal
        {"[|]oops", std::vector<std::string>{"oops"}},  // a bar inside a class splits nothing
        {"[]x]", std::nullopt},
        {"Ошибка:?", std::vector<std::string>{"Ошибка"}},
        {"ёж?", std::vector<std::string>{"ё"}},
        {"ab*?c", std::vector<std::string>{"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::requiredLiterals(c.pattern), c.literals) << c.pattern;
}

TEST(RequiredLiterals, NoTextTheEngineMatchesLacksThemAll) {
    const char* patterns[] = {"error:", "warning: .*deprecated", "FAILED|Error [0-9]+", "colou?r", "ab*c",
                              "ab+c", "[|]oops", "Ошибка:?", "ёж?", "x.y$", "^Done"};
    const char* texts[] = {"error: x", "an error", "warning: f is deprecated", "warning: x", "deprecated",
                           "FAILED: a.o", "Error 2", "Error x", "color", "colour", "colr", "ac", "abbbc",
                           "abc", "ac+", "|oops", "oops", "Ошибка", "Ошибк", "ё", "ёж", "xzy", "Done.", "not Done",
                           "", "\xff\xfe error:"};
    for (const char* p : patterns) {
        const Literals literals = Text::requiredLiterals(p);
        ASSERT_TRUE(literals) << p;
        const Text::Pattern pattern(p);
        for (const char* t : texts) {
            if (pattern.foundIn(t)) {
                EXPECT_TRUE(Text::holdsAny(t, *literals)) << p << " in " << t;
            }
        }
    }
}

}  // namespace
}  // namespace requiredLiteralsTest
