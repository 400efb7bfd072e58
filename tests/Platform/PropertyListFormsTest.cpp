/*
 * Checks PropertyList::parse on binary and OpenStep text lists, taken from fixture files or, for
 * binary ones, put together byte by byte in binaryList. A parse gives a Value to compare with one
 * written in C++, or nothing for a broken document. Both forms are tried on each side of the depth
 * limit: 64 levels are read and 65 refused. The last test reads one scheme in its XML, binary and
 * OpenStep forms and expects equal values.
 */
#include "Platform/PropertyList.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <random>

namespace propertyListFormsTest {
namespace {

using namespace PropertyList;

// An unreadable fixture gives an empty string. A loop over its bytes would then check nothing and
// pass, so the tests that loop assert first that it is not empty.
std::string fixture(const std::string& name) {
    return Files::readRegular(std::string(TAVRIN_FIXTURES) + "/schemes/" + name, 1 << 20).value_or("");
}

// A binary list of the given objects (object 0 is the root), one-byte references and
// offsets; `count` and `top` stand in for the trailer's own when given.
std::string binaryList(const std::vector<std::string>& objects, std::optional<std::uint64_t> count = std::nullopt,
                       std::uint64_t top = 0, std::uint8_t referenceSize = 1) {
    std::string out = "bplist00";
    std::string table;
    for (const std::string& o : objects) {
        // Offsets are one byte, so each object has to start below 256. In the longest list built
        // here, the chain of 65 arrays, the last object starts at 8 + 64 * 2 = 136.
        table += static_cast<char>(out.size());
        out += o;
    }
    const std::uint64_t tableAt = out.size();
    out += table;
    // Appends eight bytes, the highest first: 300 becomes six zeros, then 0x01 and 0x2C.
    const auto big = [&](std::uint64_t n) {
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
    };
    // The trailer takes 32 bytes: six zeros, the offset and reference sizes, then object count,
    // root and table position in eight bytes each. Readers find it by counting back from the end,
    // so a wrong length would shift its fields.
    out += std::string(6, '\0');
    out += '\x01';
    out += static_cast<char>(referenceSize);
    big(count.value_or(objects.size()));
    big(top);
    big(tableAt);
    return out;
}

// Takes ints so that values above 0x7F, such as 0xA2, need no cast in the tests.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

TEST(PropertyListBinary, ReadsEveryKind) {
    const Value expected = Dictionary{
        {"text", "plain"}, {"unicode", "Grüße 🙂"}, {"small", 7}, {"word", 300}, {"long", 70000},
        {"huge", std::int64_t{1} << 40}, {"negative", -5}, {"real", 0.5}, {"yes", true}, {"no", false},
        {"when", PropertyList::Date{736672089}}, {"bytes", Data{std::string("\x00\x01\xff", 3)}},
        {"list", Array{1, "two", Array{3.25}, Dictionary{}}}, {"nested", Dictionary{{"a", Dictionary{{"b", "deep"}}}}},
        {"empty", Array{}},
    };
    EXPECT_EQ(parse(fixture("every-kind.bplist")), expected);
    EXPECT_EQ(parse(binaryList({bytes({0xA2, 1, 1}), bytes({0x51, 'x'})})), (Value(Array{"x", "x"})))
        << "an object referred to twice is read twice";
}

TEST(PropertyListBinary, RefusesBrokenLists) {
    // An array holding the integer 5. The objects take bytes 8 to 11, the offset table bytes 12
    // and 13 and the trailer the other 32, which makes 46; the patches below count on this layout.
    const std::string good = binaryList({bytes({0xA1, 1}), bytes({0x10, 5})});
    // The unpatched list must be readable, or the refusals of its damaged copies would prove
    // nothing.
    ASSERT_EQ(parse(good), (Value(Array{5})));
    std::string badTable = good;
    // This is the lowest byte of the table's position, which goes from 12 to 127.
    badTable[badTable.size() - 1] = 0x7F;  // the offset table past the end
    std::string badOffset = good;
    badOffset[13] = 0x02;                   // the second object's offset inside the header
    // Most cases break one thing in a list that is otherwise well formed. With a count of 1u << 30
    // the trailer claims over a billion objects in a document of 43 bytes, so a reader that
    // reserved memory by the count alone would ask for far too much.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"refers to itself", binaryList({bytes({0xA1, 0})})},
        {"cycle of two", binaryList({bytes({0xA1, 1}), bytes({0xD1, 2, 0}), bytes({0x51, 'k'})})},
        {"reference past the objects", binaryList({bytes({0xA1, 9})})},
        {"root past the objects", binaryList({bytes({0x10, 1})}, 1, 3)},
        {"more objects than bytes", binaryList({bytes({0x10, 1})}, 1u << 30)},
        {"no objects", binaryList({bytes({0x10, 1})}, 0)},
        {"reference size 0", binaryList({bytes({0x10, 1})}, std::nullopt, 0, 0)},
        {"count past the end", binaryList({bytes({0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})})},
        {"text past the end", binaryList({bytes({0x5F, 0x10, 0x40, 'a'})})},
        {"key that is no text", binaryList({bytes({0xD1, 1, 1}), bytes({0x10, 1})})},
        {"null", binaryList({bytes({0x00})})},
        {"table past the end", badTable},
        {"offset in the header", badOffset},
        {"other version", "bplist01" + good.substr(8)},
    };
    for (const auto& [what, doc] : cases) EXPECT_EQ(parse(doc), std::nullopt) << what;
}

// The trailer is looked for at the end, so in each shortened copy other bytes stand in its place,
// and they must not pass for a valid one.
TEST(PropertyListBinary, EveryTruncationGivesNothing) {
    const std::string whole = fixture("every-kind.bplist");
    ASSERT_FALSE(whole.empty());
    // Shorter than "bplist" the bytes are a bare word of the old text form.
    for (std::size_t n = 6; n < whole.size(); ++n) EXPECT_EQ(parse(whole.substr(0, n)), std::nullopt) << n;
}

TEST(PropertyListBinary, DeepAndExpandingListsAreRefused) {
    // Object i is an array holding object i + 1, the last an empty array.
    const auto chain = [](int depth) {
        std::vector<std::string> objects;
        // A depth of 3 gives A1 01, A1 02 and A0: two arrays with one reference each, then the
        // empty one.
        for (int i = 0; i + 1 < depth; ++i) objects.push_back(bytes({0xA1, i + 1}));
        objects.push_back(bytes({0xA0}));
        return binaryList(objects);
    };
    EXPECT_TRUE(parse(chain(64)));
    EXPECT_EQ(parse(chain(65)), std::nullopt);
    // Each level holds the next one twice: 2^40 values from a few hundred bytes.
    std::vector<std::string> doubling;
    for (int i = 0; i < 40; ++i) doubling.push_back(bytes({0xA2, i + 1, i + 1}));
    doubling.push_back(bytes({0x10, 1}));
    // The arrays are only 40 deep, so the depth limit cannot be what refuses this list; the reader
    // has to bound how many values it expands.
    EXPECT_EQ(parse(binaryList(doubling)), std::nullopt);
}

TEST(PropertyListOpenStep, ReadsTheOldTextForm) {
    const std::string text = R"(// a comment
        { plain = word; "quoted key" = "a \"b\"\n\U00e9\UD83D\UDE42\101"; /* block
        comment */ number = 12; real = -0.25; exp = 1e3; notNumber = "12"; version = 1.2.3;
        data = <00 01ff>; list = (a, (), {}, ); nested = { x = { y = z; }; }; last = end })";
    // The escapes \UD83D\UDE42 are a surrogate pair that joins into one character, and \101 is
    // octal for 65, the letter A. A bare word that reads as a number becomes one, while "12" in
    // quotes and 1.2.3 stay text. The comma before the closing parenthesis adds no element, and
    // the last entry needs no semicolon.
    const Value expected = Dictionary{
        {"plain", "word"}, {"quoted key", "a \"b\"\né🙂A"}, {"number", 12}, {"real", -0.25}, {"exp", 1000.0},
        {"notNumber", "12"}, {"version", "1.2.3"}, {"data", Data{std::string("\x00\x01\xff", 3)}},
        {"list", Array{"a", Array{}, Dictionary{}}}, {"nested", Dictionary{{"x", Dictionary{{"y", "z"}}}}},
        {"last", "end"},
    };
    EXPECT_EQ(parse(text), expected);
    EXPECT_EQ(parse("  'single'  "), Value("single"));
}

TEST(PropertyListOpenStep, RefusesBrokenText) {
    std::string deep(65, '(');
    deep += std::string(65, ')');
    // A single bare word is a valid document in this form, so lines from other configuration
    // formats come close to it; a second word or an equals sign outside braces must be enough to
    // refuse them.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"unclosed dictionary", "{ a = b;"},
        {"missing =", "{ a b; }"},
        {"missing ;", "{ a = b c = d; }"},
        {"unclosed string", "\"abc"},
        {"unclosed comment", "{ } /* x"},
        {"odd data", "<abc>"},
        {"bad data", "<zz>"},
        {"two values", "a b"},
        {"lone surrogate", "\"\\UD83D\""},
        {"too deep", deep},
        {"a kitty line", "color0 #000000"},
        {"a Ghostty line", "palette = 0=#000000"},
    };
    for (const auto& [what, doc] : cases) EXPECT_EQ(parse(doc), std::nullopt) << what;
    EXPECT_TRUE(parse(std::string(64, '(') + std::string(64, ')')));
}

TEST(PropertyList, DamagedDocumentsNeverCrashTheReader) {
    // Every byte of the binary forms (where offsets and counts live) set to a few telling
    // values in turn, and random runs of every form overwritten: the reader refuses or
    // reads, and what it reads can be written.
    const auto check = [](const std::string& doc) {
        // Damaged text may still parse and hold something XML cannot carry, such as a control
        // character, so PropertyListError is accepted. Another exception escapes and fails the
        // test.
        if (const auto v = parse(doc)) {
            try {
                (void)xml(*v);
            } catch (const PropertyListError&) {
            }
        }
    };
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(135);
    for (const char* name : {"every-kind.bplist", "Ocean-binary.itermcolors", "Ocean-openstep.itermcolors"}) {
        const std::string whole = fixture(name);
        ASSERT_FALSE(whole.empty()) << name;
        if (whole.starts_with("bplist")) {
            for (std::size_t at = 0; at < whole.size(); ++at) {
                for (int b : {0x00, 0x0F, 0xFF}) {
                    std::string doc = whole;
                    doc[at] = static_cast<char>(b);
                    check(doc);
                }
            }
        }
        for (int round = 0; round < 500; ++round) {
            std::string doc = whole;
            const std::size_t at = random() % doc.size();
            // The bound is drawn anew on each pass: at least one byte changes and at most eight,
            // and std::min keeps a run near the end inside the document.
            for (std::size_t i = at; i < std::min(doc.size(), at + 1 + random() % 8); ++i)
                doc[i] = static_cast<char>(random());
            check(doc);
        }
    }
}

TEST(PropertyList, TheThreeFormsOfOneSchemeReadAlike) {
    const auto xmlForm = parse(fixture("Ocean.itermcolors"));
    // Asserted first because failed reads of all the forms would compare equal, and the next line
    // dereferences both levels.
    ASSERT_TRUE(xmlForm && xmlForm->dictionary());
    EXPECT_EQ(xmlForm->dictionary()->size(), 22u);
    EXPECT_EQ(parse(fixture("Ocean-binary.itermcolors")), xmlForm);
    EXPECT_EQ(parse(fixture("Ocean-openstep.itermcolors")), xmlForm);
    EXPECT_EQ(parse(xml(*xmlForm)), xmlForm);
}

}  // namespace
}  // namespace propertyListFormsTest
