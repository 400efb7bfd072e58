/*
 * Records with a `fields` template are written as wire-form JSON and read back, and the outcome is
 * compared as exact text or as success and failure. `minimal` is the valid starting document, and
 * `withMember` swaps one value in it so that a refusal can be put down to that value. Writing and
 * typed reading report failure through an empty result, while `Json::Value::parse` throws. The
 * last test feeds in oversized and deeply nested documents and measures how far peak memory rises.
 */
#include "VantorCore/Json/JsonCoding.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <map>

namespace jsonWireFormTest {

namespace {

// The order of the calls in `fields` is the order expected in the output. With `zeta` first and
// `bytes` fifth, sorted keys would not match.
struct Session {
    std::string zeta;
    std::int32_t pid = 0;
    std::int64_t cols = 0;
    double load = 0;
    std::uint64_t bytes = 0;
    Date created{};
    std::optional<std::string> note;
    std::map<std::string, std::string> skipped;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("zeta", self.zeta)("pid", self.pid)("cols", self.cols)("load", self.load)("bytes", self.bytes)(
            "created", self.created)("note", self.note)("skipped", self.skipped);
    }
};

struct Holder {
    std::vector<Session> sessions;
    std::optional<bool> vantor;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("sessions", self.sessions)("vantor", self.vantor);
    }
};

constexpr const char* minimal = R"({"zeta":"a","pid":1,"cols":80,"load":0.5,"bytes":0,"created":"2026-01-01T00:00:00Z","skipped":{}})";

// `minimal` with one member's value replaced.
std::string withMember(const std::string& key, const std::string& value) {
    std::string text = minimal;
    const std::string marker = "\"" + key + "\":";
    // `at` is the first character of the value, so the key must occur in `minimal`. For `cols` the
    // range covers `80` and stops at the comma.
    size_t at = text.find(marker) + marker.size();
    size_t end = text.find_first_of(",}", at);
    // The value of `skipped` is `{}`, so the search above stops at the object's own brace and the
    // end has to move one past it. This suits a flat object only.
    if (text[at] == '{') end = text.find('}', at) + 1;
    return text.replace(at, end - at, value);
}

long peakKilobytes() {
    rusage usage{};
    // `ru_maxrss` is a high-water mark, in kilobytes on Linux. It does not fall when memory is
    // freed, so the difference of two calls is the rise of the peak between them.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(JsonWireForm, KeepsFieldOrderEscapesTheSolidusAndLeavesAbsentOptionalsOut) {
    Session s;
    s.zeta = "a/b \"q\"\n\x01";
    s.pid = -3;
    s.cols = 80;
    s.load = 1.0;
    s.bytes = 18446744073709551615ull;
    // The .75 is cut off, not rounded: the expected text shows the whole second.
    s.created = Clock::fromSecondsSince1970(1767225600.75);
    auto text = Json::toJson(s, Json::Form::wire);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"zeta":"a\/b \"q\"\n\u0001","pid":-3,"cols":80,"load":1,"bytes":18446744073709551615,)"
                     R"("created":"2026-01-01T00:00:00Z","skipped":{}})");
    s.note = "n";
    s.skipped = {{"b", "2"}, {"a", "1"}};
    EXPECT_EQ(*Json::toJson(s, Json::Form::wire),
              R"({"zeta":"a\/b \"q\"\n\u0001","pid":-3,"cols":80,"load":1,"bytes":18446744073709551615,)"
              R"("created":"2026-01-01T00:00:00Z","note":"n","skipped":{"a":"1","b":"2"}})");

    Holder h{{s, s}, true};
    auto list = Json::toJson(h, Json::Form::wire);
    ASSERT_TRUE(list);
    auto back = Json::fromJson<Holder>(*list, Json::Form::wire);
    ASSERT_TRUE(back);
    // `Session` has no equality operator, so the round trip is judged by writing the result again.
    EXPECT_EQ(Json::toJson(*back, Json::Form::wire), list);
    EXPECT_EQ(Json::toJson(Holder{}, Json::Form::wire), R"({"sessions":[]})");
}

TEST(JsonWireForm, WritesInvalidUtf8AsReplacementAndRefusesNonFiniteNumbers) {
    Session s;
    // 0xFF cannot occur in UTF-8, and EF BF BD encodes U+FFFD. Writing substitutes, whereas
    // reading invalid bytes is refused in the next test.
    s.zeta = "a\xff";
    EXPECT_NE(Json::toJson(s, Json::Form::wire)->find("\"a\xEF\xBF\xBD\""), std::string::npos);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        s.load = bad;
        EXPECT_FALSE(Json::toJson(s, Json::Form::wire));
    }
}

TEST(JsonWireForm, ReadsStrictly) {
    ASSERT_TRUE(Json::fromJson<Session>(minimal, Json::Form::wire));
    // In the pid row, 4294967296 is 2^32: its low 32 bits are zero, so plain narrowing would turn
    // it into a valid 0. In the last row `minimal + 1` skips the opening brace, because the text
    // before it has already opened the object.
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    } cases[] = {
        {"null optional is absent", withMember("skipped", R"({},"note":null)"), true},
        {"whole number written with a point", withMember("cols", "80.0"), true},
        {"zone offset", withMember("created", "\"2026-01-01T01:00:00+01:00\""), true},
        {"pid beyond 32 bits", withMember("pid", "4294967296"), false},
        {"cols with a fraction", withMember("cols", "80.5"), false},
        {"double beyond range", withMember("load", "1e400"), false},
        {"negative unsigned", withMember("bytes", "-1"), false},
        {"fractional date", withMember("created", "\"2026-01-01T00:00:00.5Z\""), false},
        {"numeric date", withMember("created", "1767225600"), false},
        {"text where a number goes", withMember("pid", "\"1\""), false},
        {"invalid UTF-8 in a string", withMember("zeta", "\"\xC3\x28\""), false},
        {"invalid UTF-8 in a key", std::string(R"({"z)") + "\xFF" + R"(":1,)" + (minimal + 1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Json::fromJson<Session>(c.text, Json::Form::wire).has_value(), c.reads) << c.what;

    auto absent = Json::fromJson<Holder>(R"({"sessions":[],"vantor":null})", Json::Form::wire);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->vantor);
    // One element without a required member spoils the list.
    std::string list = std::string(R"({"sessions":[)") + minimal + R"(,{"zeta":"b"}]})";
    EXPECT_FALSE(Json::fromJson<Holder>(list, Json::Form::wire));
}

TEST(JsonWireForm, StopsHostileDocumentsAtItsBoundsWithoutGrowingMuch) {
    // Taken before the texts are built, so their own size counts towards the bound. The only use
    // is compiled out when `TAVRIN_SANITIZED` is defined, hence the attribute.
    [[maybe_unused]] const long before = peakKilobytes();
    std::string flat = "[";
    while (flat.size() < 8u * 1024 * 1024) flat += "0,";
    flat += "0]";
    EXPECT_FALSE(Json::fromJson<std::vector<std::int64_t>>(flat, Json::Form::wire));

    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(Json::fromJson<Holder>(deep, Json::Form::wire));
    EXPECT_THROW(Json::Value::parse(deep, Json::Form::wire), Json::JsonError);

    // Exactly the bounds still read: 64 levels, 1,000,000 values.
    std::string deepest = std::string(63, '[') + "[]" + std::string(63, ']');
    // 63 outer brackets and the inner pair make 64 levels.
    EXPECT_NO_THROW(Json::Value::parse(deepest, Json::Form::wire));
    std::string most = "[";
    // The loop adds 999,998 zeros and the line after it one more. The array itself counts as a
    // value, which makes 1,000,000, so wrapping it once more below goes one over.
    for (int i = 1; i < 999999; ++i) most += "0,";
    most += "0]";
    EXPECT_NO_THROW(Json::Value::parse(most, Json::Form::wire));
    EXPECT_THROW(Json::Value::parse("[" + most + "]", Json::Form::wire), Json::JsonError);

    // Wrong types at every depth of a nested record.
    for (const char* wrong : {R"({"sessions":{}})", R"({"sessions":[1]})", R"({"sessions":[{"zeta":[]}]})",
                              R"({"sessions":[{"zeta":"a","pid":1,"cols":80,"load":0.5,"bytes":0,)"
                              R"("created":"2026-01-01T00:00:00Z","skipped":{"a":1}}]})"}) {
        EXPECT_FALSE(Json::fromJson<Holder>(wrong, Json::Form::wire)) << wrong;
    }
    // AddressSanitizer keeps freed memory in quarantine and pads every block, so the
    // bound holds for the program as built, not as checked.
#if !defined(TAVRIN_SANITIZED)
    EXPECT_LT(peakKilobytes() - before, 100 * 1024);
#endif
}

}  // namespace

}  // namespace jsonWireFormTest
