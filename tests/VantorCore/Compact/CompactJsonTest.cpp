/*
 * Pins the text that json() writes for values built from Table and List, with numbers passing
 * through helpers such as decimal, gib and truncated first. The helpers choose the rounding,
 * json() the key order, escaping and layout. A number that is not finite is carried as far as
 * json(), which then gives up the whole answer.
 */
#include "VantorCore/Compact/CompactValue.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace compactJsonTest {

using namespace Compact;

TEST(CompactJson, OnePlaceDecimalsAreWrittenWithoutNeedlessDigits) {
    struct Case {
        double value;
        const char* written;
    };
    // Exact ties go to the even digit: 1.25 gives 1.2 and -2.25 gives -2.2. 0.05 and 5.55 are no
    // ties as doubles, lying just above and just below, hence 0.1 and 5.5. -0.04 loses its minus
    // sign with its digits.
    const Case cases[] = {
        {12.5, "12.5"}, {2.0, "2"},     {0.04, "0"},   {-0.04, "0"},   {3.0, "3"},     {16.0, "16"},
        {0.05, "0.1"},  {1.25, "1.2"},  {5.55, "5.5"}, {-2.25, "-2.2"}, {-1.96, "-2"}, {1234567.89, "1234567.9"},
    };
    for (const Case& c : cases) EXPECT_EQ(json(List{decimal(c.value)}), std::string("[") + c.written + "]") << c.value;
    // wholeMiB cuts: one byte short of 3 MiB is 2.
    EXPECT_EQ(json(List{gib(3.0 * 1073741824), mib(1572864), wholeMiB(3 * 1048576 - 1)}), "[3,1.5,2]");
    // Unlike decimal, these round ties away from zero: 12.5 percent gives 13 and -2.5 gives -3.
    // truncated cuts towards zero on both sides.
    EXPECT_EQ(json(List{roundedPercent(0.125), roundedPercent(0.124), rounded(-2.5), truncated(7.9), truncated(-7.9)}),
              "[13,12,-3,7,-7]");
    EXPECT_EQ(oneDecimalText(3.0), "3.0");
}

TEST(CompactJson, KeysSortedAtEveryLevelAndTextAsItIs) {
    // Keys sort by byte, so capitals and the underscore come before small letters.
    Table inner{{"b", 1}, {"a", "x/y"}, {"_", nullptr}};
    Table t{{"z", List{inner, true, false}}, {"a_b", "Привет ✓"}, {"A", 2}, {"quote", "say \"hi\"\\\n\t\x01"}};
    EXPECT_EQ(json(t), R"({"A":2,"a_b":"Привет ✓","quote":"say \"hi\"\\\n\t\u0001","z":[{"_":null,"a":"x/y","b":1},true,false]})");
    // Ill-formed UTF-8 is repaired rather than spoiling the answer.
    EXPECT_EQ(json(List{std::string("a\xff")}), "[\"a\xEF\xBF\xBD\"]");
}

TEST(CompactJson, PrettyFormHasOneMemberPerLine) {
    Table t{{"list", List{1, Table{}}}, {"empty", List{}}, {"n", decimal(2.5)}};
    EXPECT_EQ(json(t, true), "{\n  \"empty\": [],\n  \"list\": [\n    1,\n    {}\n  ],\n  \"n\": 2.5\n}");
    EXPECT_EQ(json(Table{}, true), "{}");
}

TEST(CompactJson, ANonFiniteNumberAnywhereGivesAnEmptyObject) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(json(Table{{"a", Table{{"b", List{decimal(inf)}}}}}), "{}");
    EXPECT_EQ(json(Table{{"a", truncated(nan)}}, true), "{}");
    EXPECT_EQ(json(List{roundedPercent(inf)}), "{}");
    // The text helpers do not go through json(), so each has its own answer for nan.
    EXPECT_EQ(decimalText(nan), "nan");
    EXPECT_EQ(truncatedText(nan), "0");
}

}  // namespace compactJsonTest
