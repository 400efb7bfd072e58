/*
 * Checks the XML form of property lists in both directions: parse turns a document into a Value or
 * gives nothing, and xml writes a Value or throws PropertyListError. A round trip through both
 * must give the same Value back. Reader and writer share one depth limit of 64 containers, which
 * the tests meet exactly and then pass by one.
 */
#include "Platform/PropertyList.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace propertyListValuesTest {
namespace {

using namespace PropertyList;

std::string inPlist(const std::string& body) { return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>"; }

TEST(PropertyListXml, ReadsEveryKindNested) {
    const std::string doc = inPlist(
        "<dict><key>s</key><string>a &amp; b</string><key>i</key><integer> -42 </integer>"
        "<key>r</key><real>+1.5e2</real><key>t</key><true/><key>f</key><false/>"
        "<key>d</key><date>2024-05-06T07:08:09Z</date><key>b</key><data>AAH/\n</data>"
        "<key>a</key><array><integer>1</integer><array/><dict/></array>"
        "<key>n</key><dict><key>deep</key><dict><key>x</key><string/></dict></dict></dict>");
    // Dates count seconds from the start of 2001 in UTC: 8526 days and 25689 seconds make
    // 736672089. The blanks around -42 and the line break inside the base64 text are dropped.
    const Value expected = Dictionary{
        {"s", "a & b"},
        {"i", std::int64_t{-42}},
        {"r", 150.0},
        {"t", true},
        {"f", false},
        {"d", PropertyList::Date{736672089}},
        {"b", Data{std::string("\x00\x01\xff", 3)}},
        {"a", Array{1, Array{}, Dictionary{}}},
        {"n", Dictionary{{"deep", Dictionary{{"x", ""}}}}},
    };
    EXPECT_EQ(parse(doc), expected);
    EXPECT_EQ(parse(inPlist("<string>top</string>")), Value("top"));
    // NaN is not equal to itself, so comparing whole values would fail even on a right answer.
    const auto nan = parse(inPlist("<real>nan</real>"));
    ASSERT_TRUE(nan && nan->number());
    EXPECT_TRUE(std::isnan(*nan->number()));
}

TEST(PropertyListXml, RefusesDocumentsThatAreNotPropertyLists) {
    // The integer past 64 bits is 2^63, one above the largest signed value. The truncated case
    // ends inside the plist start tag, since the XML declaration and that tag take 21 characters
    // each and 40 are kept.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"unknown element", inPlist("<dict><key>a</key><color>1</color></dict>")},
        {"key in an array", inPlist("<array><key>a</key></array>")},
        {"key without value", inPlist("<dict><key>a</key></dict>")},
        {"value without key", inPlist("<dict><string>a</string></dict>")},
        {"two roots", inPlist("<dict/><dict/>")},
        {"no root", inPlist("")},
        {"text between elements", inPlist("<array>x<true/></array>")},
        {"element inside a text", inPlist("<string><true/></string>")},
        {"integer with letters", inPlist("<integer>12a</integer>")},
        {"integer past 64 bits", inPlist("<integer>9223372036854775808</integer>")},
        {"empty integer", inPlist("<integer/>")},
        {"bad real", inPlist("<real>1.5.2</real>")},
        {"bad date", inPlist("<date>2024-13-01T00:00:00Z</date>")},
        {"bad data", inPlist("<data>AA=A</data>")},
        {"truncated", inPlist("<dict><key>a</key>").substr(0, 40)},
    };
    for (const auto& [what, doc] : cases) EXPECT_EQ(parse(doc), std::nullopt) << what;
}

Value nested(int depth) {
    // The depth counts the innermost empty array too: 1 gives that array alone, 3 gives it inside
    // two others.
    Value v = Array{};
    for (int i = 1; i < depth; ++i) v = Array{v};
    return v;
}

TEST(PropertyListXml, NestingDeeperThan64IsRefused) {
    const auto doc = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<array>";
            close += "</array>";
        }
        return inPlist(open + close);
    };
    EXPECT_EQ(parse(doc(64)), nested(64));
    EXPECT_EQ(parse(doc(65)), std::nullopt);
    // A reader that recursed through all levels before checking the depth could run out of stack
    // here; the limit has to stop it on the way down.
    EXPECT_EQ(parse(doc(100000)), std::nullopt);
}

TEST(PropertyListWriter, WritesTheXmlForm) {
    // The keys are given out of order, b before a, and come out sorted. Date 0 is the first second
    // of 2001, and the two bytes of "hi" are aGk= in base64.
    const Value v = Dictionary{{"b", Array{1, 0.5, true, "x<&>"}}, {"a", Dictionary{}}, {"d", PropertyList::Date{0}},
                               {"e", Data{"hi"}}, {"f", Array{}}};
    EXPECT_EQ(xml(v),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n\t<dict/>\n"
              "\t<key>b</key>\n\t<array>\n\t\t<integer>1</integer>\n\t\t<real>0.5</real>\n\t\t<true/>\n"
              "\t\t<string>x&lt;&amp;&gt;</string>\n\t</array>\n"
              "\t<key>d</key>\n\t<date>2001-01-01T00:00:00Z</date>\n"
              "\t<key>e</key>\n\t<data>aGk=</data>\n"
              "\t<key>f</key>\n\t<array/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyListWriter, WhatItWritesReadsBackTheSame) {
    // These values are easily lost on the way: a third needs all the digits of a double, 5e-324 is
    // the smallest one above zero, and a raw \r\n would be read back as \n, so the \r has to be
    // escaped. The lowest 64-bit integer is written as a difference because its digits alone
    // overflow. With the dictionary around it, nested(63) reaches the limit of 64.
    const Value v = Dictionary{
        {"text", "Grüße 🙂 a\r\nb\tc"}, {"third", 1.0 / 3}, {"tiny", 5e-324}, {"big", std::int64_t{-9223372036854775807 - 1}},
        {"no", false}, {"when", PropertyList::Date{736672089}}, {"bytes", Data{std::string("\0\xff", 2)}},
        {"nest", Array{Dictionary{{"", Array{Array{}}}}}}, {"top", nested(63)},
    };
    EXPECT_EQ(parse(xml(v)), v);
}

TEST(PropertyListWriter, RefusesWhatXmlCannotCarry) {
    // The reader accepts nan as a real but the writer refuses it, so a Value that was read cannot
    // always be written. The byte 0xC3 opens a two-byte character that never ends, and 1e12
    // seconds lead to a year of five digits, too long for the date form.
    const std::vector<std::pair<const char*, Value>> cases{
        {"not UTF-8", Value(std::string("\xff"))},
        {"control character", Value(std::string("a\x01"))},
        {"NUL", Value(std::string("\0", 1))},
        {"key not UTF-8", Dictionary{{"\xc3", 1}}},
        {"NaN", Value(std::nan(""))},
        {"infinity", Value(HUGE_VAL)},
        {"date past 9999", Value(PropertyList::Date{1e12})},
        {"too deep", nested(65)},
    };
    for (const auto& [what, value] : cases) EXPECT_THROW(xml(value), PropertyListError) << what;
}

}  // namespace
}  // namespace propertyListValuesTest
