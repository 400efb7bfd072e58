// The parse every reader of outside JSON goes through: documents inside the bounds read
// as nlohmann reads them, nesting and values beyond them are stopped where they pass the
// bound, and malformed text is told apart from text beyond the bounds.

#include "VantorCore/Json/BoundedParse.hpp"

#include <gtest/gtest.h>

namespace boundedParseTest {
namespace {

using Outcome = Json::Parsed::Outcome;

// `levels` objects one inside the other, the innermost holding `inner`.
std::string nestedObjects(int levels, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    text += inner;
    return text + std::string(static_cast<std::size_t>(levels), '}');
}

TEST(BoundedParse, ReadsWithinTheBoundsAndStopsBeyondThem) {
    struct Case {
        const char* name;
        std::string text;
        Outcome outcome;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"an object", R"({"a":[1,"x",null,true,2.5]})", Outcome::read, ""},
        {"64 levels", nestedObjects(63, "[]"), Outcome::read, ""},
        {"65 levels", nestedObjects(64, "[]"), Outcome::beyondBounds, "nested deeper than 64 levels"},
        {"100000 levels", nestedObjects(100000), Outcome::beyondBounds, "nested deeper than 64 levels"},
        {"brackets in a text", "[\"" + std::string(1000, '[') + "\"]", Outcome::read, ""},
        // Stopped at the 65th level, before the parser reaches what follows.
        {"deep, then malformed", std::string(65, '[') + "}", Outcome::beyondBounds, "nested deeper than 64 levels"},
        {"malformed", R"({"a" 1})", Outcome::malformed, ""},
        {"trailing text", R"({"a":1} x)", Outcome::malformed, ""},
        {"empty", "", Outcome::malformed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Parsed parsed = Json::parseBounded(c.text);
        EXPECT_EQ(parsed.outcome, c.outcome);
        if (c.outcome == Outcome::read) {
            EXPECT_EQ(parsed.document, nlohmann::json::parse(c.text));
            EXPECT_EQ(parsed.reason, "");
        } else {
            EXPECT_TRUE(parsed.document.is_discarded());
            EXPECT_TRUE(Json::parsedOrDiscarded(c.text).is_discarded());
            if (c.outcome == Outcome::beyondBounds) {
                EXPECT_EQ(parsed.reason, c.reason);
            } else {
                EXPECT_NE(parsed.reason.find("parse error"), std::string::npos) << parsed.reason;
            }
        }
    }
}

TEST(BoundedParse, CountsEveryValueButNoKey) {
    const Json::Bounds three{64, 3};
    EXPECT_TRUE(Json::parseBounded("[1,2]", three).read());
    EXPECT_TRUE(Json::parseBounded(R"({"k":"v","l":[]})", three).read());
    const Json::Parsed four = Json::parseBounded("[1,[2]]", three);
    EXPECT_EQ(four.outcome, Outcome::beyondBounds);
    EXPECT_EQ(four.reason, "more than 3 values");
    EXPECT_EQ(Json::parseBounded("[[]]", Json::Bounds{1}).outcome, Outcome::beyondBounds);
}

}  // namespace
}  // namespace boundedParseTest
