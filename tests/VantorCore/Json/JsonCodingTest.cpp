/*
 * Pins down the text that Json::toJson writes and Json::fromJson accepts in the store, queue,
 * reference and agent forms, along with the IsoDate text. The records Inner, Outer and Stamp name
 * their members once, in a static fields template that serves both writing and reading. sample
 * supplies the filled record for the exact text, the round trip and the pretty text. The forms
 * differ in how they write dates and slashes, so many checks compare whole strings.
 */
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace jsonCodingTest {

namespace {

struct Inner {
    std::string zeta;
    double alpha = 0;
    std::optional<std::int32_t> maybe;
    // Self is a template parameter so that the same list works on a const record being written and
    // on a changeable one being read. Each io call has to return something that can be called
    // again, which is what lets the members be chained.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("zeta", self.zeta)("alpha", self.alpha)("maybe", self.maybe);
    }
};

struct Outer {
    std::string path;
    Date when;
    std::vector<Inner> list;
    std::map<std::string, Inner> table;
    std::optional<std::string> note;
    bool flag = false;
    std::uint64_t bytes = 0;
    // The members are listed in another order than the one they are written in, so the expected
    // text shows that the writer sorts keys.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("when", self.when)("list", self.list)("table", self.table)("note", self.note)(
            "flag", self.flag)("bytes", self.bytes);
    }
};

Date at(long long seconds) { return Clock::fromSecondsSince1970(static_cast<double>(seconds)); }

Outer sample() {
    Outer o;
    o.path = "/tmp/a b/ü";
    // The .75 tells cutting from rounding: the store text ends in 41 seconds, where rounding would
    // give 42.
    o.when = Clock::fromSecondsSince1970(1765853641.75);  // 2025-12-16T02:54:01.75Z
    o.list = {Inner{"z", 1.5, 7}, Inner{"y", -2, std::nullopt}};
    o.table = {{"b", Inner{"q", 0.1, std::nullopt}}, {"a", Inner{"r", 3, -1}}};
    o.flag = true;
    o.bytes = 18446744073709551615ull;
    return o;
}

TEST(JsonStoreForm, IsByteExactCompactSortedWithEscapedSolidusAndWholeSecondDates) {
    auto text = Json::toJson(sample(), Json::Form::store);
    ASSERT_TRUE(text);
    // Absent optionals, such as note and the second maybe, leave no key behind. Whole doubles keep
    // their .0, so -2 is written as -2.0, and the 64-bit count keeps all its digits.
    EXPECT_EQ(*text,
              R"({"bytes":18446744073709551615,"flag":true,"list":[{"alpha":1.5,"maybe":7,"zeta":"z"},)"
              R"({"alpha":-2.0,"zeta":"y"}],"path":"\/tmp\/a b\/ü",)"
              R"("table":{"a":{"alpha":3.0,"maybe":-1,"zeta":"r"},"b":{"alpha":0.1,"zeta":"q"}},)"
              R"("when":"2025-12-16T02:54:01Z"})");
}

TEST(JsonStoreForm, RoundTripsAndIgnoresUnknownMembers) {
    auto text = Json::toJson(sample(), Json::Form::store);
    ASSERT_TRUE(text);
    auto back = Json::fromJson<Outer>(*text, Json::Form::store);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, "/tmp/a b/ü");
    // The fraction was cut on writing, so the date comes back as the whole second and not as the
    // sample's own value. The fields are therefore checked one by one.
    EXPECT_EQ(back->when, at(1765853641));
    ASSERT_EQ(back->list.size(), 2u);
    EXPECT_EQ(back->list[0].maybe, 7);
    EXPECT_FALSE(back->list[1].maybe);
    EXPECT_EQ(back->table.at("b").alpha, 0.1);
    EXPECT_EQ(back->bytes, 18446744073709551615ull);

    // A null optional reads as absent, and the whole number 1 is accepted where a double is
    // expected.
    auto extra = Json::fromJson<Inner>(R"({"zeta":"x","alpha":1,"maybe":null,"unknown":[1,2]})", Json::Form::store);
    ASSERT_TRUE(extra);
    EXPECT_FALSE(extra->maybe);
}

TEST(JsonStoreForm, NonFiniteNumbersAreNotWritten) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        Outer o = sample();
        // The bad number sits deep inside a table, yet toJson gives no text at all; it doesn't
        // write null in its place. JSON has no form for NaN or infinity.
        o.table["a"].alpha = bad;
        EXPECT_FALSE(Json::toJson(o, Json::Form::store));
        EXPECT_FALSE(Json::toJson(o, Json::Form::agent));
    }
}

TEST(JsonStoreForm, DocumentsThatDoNotFitTheRecordDoNotDecode) {
    // maybe may be left out, but zeta may not. The value 2147483648 is one more than a 32-bit
    // signed integer can hold and must be refused, not wrapped to a negative number.
    const char* cases[] = {
        R"({"alpha":1,"maybe":2})",                  // required member missing
        R"({"zeta":1,"alpha":1})",                   // text expected
        R"({"zeta":"a","alpha":"1"})",               // number expected
        R"({"zeta":"a","alpha":1,"maybe":2147483648})",  // beyond 32 bits
        R"({"zeta":"a","alpha":1,"maybe":1.5})",     // not whole
        R"([1,2])",                                  // not an object
        R"({"zeta":"a","alpha":1)",                  // truncated
        "{\"zeta\":\"\xff\",\"alpha\":1}",           // invalid UTF-8
        "",
    };
    for (const char* text : cases) EXPECT_FALSE(Json::fromJson<Inner>(text, Json::Form::store)) << text;
}

TEST(JsonStoreForm, DatesReadOnlyAsWholeSecondInternetTime) {
    // An offset is applied: 09:15:30+01:00 is the same instant as 08:15:30Z. February 30 and hour
    // 24 are refused and not carried over into the next day.
    struct Case {
        const char* text;
        std::optional<long long> seconds;
    } cases[] = {
        {"2025-03-01T08:15:30Z", 1740816930},
        {"2025-03-01T09:15:30+01:00", 1740816930},
        {"2025-03-01T08:15:30.250Z", std::nullopt},
        {"2025-03-01T08:15:30", std::nullopt},
        {"2025-03-01 08:15:30Z", std::nullopt},
        {"2025-02-30T08:15:30Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"1740816930", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = IsoDate::parse(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(*date, at(*c.seconds)) << c.text;
        }
    }
    EXPECT_EQ(IsoDate::format(at(0)), "1970-01-01T00:00:00Z");
    // Before 1970 the fraction is cut downwards. Cutting towards zero would turn -0.5 into
    // 1970-01-01T00:00:00Z.
    EXPECT_EQ(IsoDate::format(Clock::fromSecondsSince1970(-0.5)), "1969-12-31T23:59:59Z");
    // A document holding a date with a fraction reads as absent.
    EXPECT_FALSE(Json::fromJson<Date>(R"("2025-03-01T08:15:30.250Z")", Json::Form::store));
}

struct Stamp {
    Date date;
    std::string path;
    template <class Io, class Self> static void fields(Io& io, Self& self) { io("date", self.date)("path", self.path); }
};

TEST(JsonOtherForms, DatesAndSolidusFollowTheForm) {
    // 978307200 is 2001-01-01T00:00:00Z counted from 1970, and the reference form counts from that
    // instant, so the same date is written as 0.5 there. The agent form drops the fraction and
    // leaves the slash alone.
    Stamp s{Clock::fromSecondsSince1970(978307200.5), "a/b"};
    EXPECT_EQ(*Json::toJson(s, Json::Form::queue), R"({"date":978307200.5,"path":"a\/b"})");
    EXPECT_EQ(*Json::toJson(s, Json::Form::reference), R"({"date":0.5,"path":"a\/b"})");
    EXPECT_EQ(*Json::toJson(s, Json::Form::agent), R"({"date":"2001-01-01T00:00:00Z","path":"a/b"})");

    auto queued = Json::fromJson<Stamp>(R"({"date":978307200.5,"path":""})", Json::Form::queue);
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->date, s.date);
    auto referenced = Json::fromJson<Stamp>(R"({"date":0.5,"path":""})", Json::Form::reference);
    ASSERT_TRUE(referenced);
    EXPECT_EQ(referenced->date, s.date);
    // Instants the clock cannot hold do not decode.
    for (const char* far : {R"({"date":1e11,"path":""})", R"({"date":-1e300,"path":""})", R"({"date":9.2e9,"path":""})"}) {
        // 9.2e9 seconds is about 291 years and is already refused in both forms, so the limit
        // isn't only there for absurd values.
        EXPECT_FALSE(Json::fromJson<Stamp>(far, Json::Form::queue)) << far;
        EXPECT_FALSE(Json::fromJson<Stamp>(far, Json::Form::reference)) << far;
    }
    // An instant written as text does not decode in the number forms.
    EXPECT_FALSE(Json::fromJson<Stamp>(R"({"date":"2001-01-01T00:00:00Z","path":""})", Json::Form::queue));
}

TEST(JsonOtherForms, PidKeyedTablesAreFlatArrays) {
    // The negative key survives: this coding keeps any 32-bit key and sorts by number, which puts
    // -1 before 42. An odd number of elements leaves a key without a value and doesn't decode.
    std::map<std::int32_t, std::string> table{{42, "x"}, {-1, "y"}};
    auto text = Json::toJson(table, Json::Form::reference);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"([-1,"y",42,"x"])");
    auto back = Json::fromJson<std::map<std::int32_t, std::string>>(*text, Json::Form::reference);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, table);
    EXPECT_FALSE((Json::fromJson<std::map<std::int32_t, std::string>>(R"([1,"a",2])", Json::Form::reference)));
}

TEST(JsonOtherForms, PrettyTextIsIndentedAndReadsBack) {
    auto text = Json::toJson(sample(), Json::Form::agent, true);
    ASSERT_TRUE(text);
    // Pretty text puts each top-level member on its own line, indented by two spaces.
    EXPECT_NE(text->find("\n  \"bytes\""), std::string::npos);
    EXPECT_TRUE(Json::fromJson<Outer>(*text, Json::Form::agent));
}

}  // namespace

}  // namespace jsonCodingTest
