// The flat tree reader and the writer's compact text against the general library they stand
// in for: every document reads as the library reads it (or fails where it fails), and
// every value is written byte for byte as the library wrote it.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/JsonTree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace jsonTreeTest {
namespace {

using namespace std::string_literals;
using nlohmann::json;
using Kind = Json::TreeNode::Kind;

// Where the tree's reading of a value differs from the library's; empty when they agree.
std::string difference(const Json::JsonTree& tree, const Json::TreeNode& n, const json& j, const std::string& at) {
    // Each message carries the path walked so far, such as $.b[0], so a mismatch deep in a
    // document can be located. The switch follows the library's type, which makes the kind of a
    // number part of the comparison.
    auto differs = [&](const std::string& what) { return at + ": " + what; };
    switch (j.type()) {
    case json::value_t::null: return n.kind == Kind::null ? "" : differs("not null");
    case json::value_t::boolean:
        return n.kind == Kind::boolean && n.flag == j.get<bool>() ? "" : differs("not the same boolean");
    // The library reads a whole number with a minus sign as signed and one without as unsigned, so
    // 1 and -1 must end up in different kinds here too.
    case json::value_t::number_integer:
        return n.kind == Kind::integer && n.integer == j.get<std::int64_t>() ? "" : differs("not the same integer");
    case json::value_t::number_unsigned:
        return n.kind == Kind::unsignedInteger && n.unsignedInteger == j.get<std::uint64_t>() ? ""
                                                                                               : differs("not the same unsigned");
    case json::value_t::number_float: {
        const double d = j.get<double>();
        // Compares the bytes because == treats -0.0 and 0.0 as equal, and the sign has to survive.
        return n.kind == Kind::real && std::memcmp(&n.real, &d, sizeof d) == 0 ? "" : differs("not the same double");
    }
    case json::value_t::string:
        return n.kind == Kind::text && tree.text(n) == j.get_ref<const std::string&>() ? "" : differs("not the same text");
    case json::value_t::array: {
        // The counts are compared first, so the loop below never asks for an element that one side
        // lacks.
        if (n.kind != Kind::array || tree.elementCount(n) != j.size()) return differs("not the same array");
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string d = difference(tree, tree.element(n, i), j[i], at + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        return "";
    }
    case json::value_t::object: {
        // The library keeps an object sorted by key and holds a repeated key once. The tree's key
        // order must give the same sequence, and the size check fails if a duplicate is counted
        // twice.
        const std::vector<std::uint32_t> order = tree.membersInKeyOrder(n);
        if (n.kind != Kind::object || order.size() != j.size()) return differs("not the same object");
        std::size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            const Json::TreeNode& m = tree.nodes[order[i]];
            if (tree.keyOf(order[i]) != it.key()) return differs("member " + std::to_string(i) + " has another key");
            // Compares addresses: looking a key up must lead to the very node that the key order
            // lists. With a repeated key this shows that both ways choose the same one, and the
            // value check below shows that it is the one the library kept.
            if (tree.member(n, it.key()) != &m) return differs("member " + it.key() + " not found by its key");
            std::string d = difference(tree, m, it.value(), at + "." + it.key());
            if (!d.empty()) return d;
        }
        // A lookup must also be able to miss. The control character keeps this key apart from
        // those in the test documents.
        return tree.member(n, "no such key \x01") == nullptr ? "" : differs("a key found that it does not hold");
    }
    default: return differs("a kind the library does not parse");
    }
}

// Empty when the tree reads `text` as the library does, else what differs.
std::string readsAsTheLibrary(const std::string& text) {
    Json::JsonTree tree;
    const bool read = Json::parseTree(text, tree);
    json j;
    bool accepted = true;
    try {
        j = json::parse(text);
    } catch (const json::exception&) {
        accepted = false;
    }
    // Refusing what the library refuses counts as agreement. The trees are compared only when both
    // sides have read the text.
    if (read != accepted) return read ? "read, which the library refuses" : "refused, which the library reads";
    return read ? difference(tree, tree.root(), j, "$") : "";
}

// An object past the size below which members are looked through one by one, with keys
// given twice and out of order.
std::string largeObject() {
    std::string text = "{";
    // 37 and 50 share no factor, so the first 50 rounds give each key from k0 to k49 once and the
    // last 30 repeat earlier ones: k0 comes at 0 and again at 50, and must read as 50. The member
    // with the empty key closes the list after the last comma.
    for (int i = 0; i < 80; ++i) text += "\"k" + std::to_string((i * 37) % 50) + "\":" + std::to_string(i) + ",";
    return text + "\"\":{\"inner\":[{}]}}";
}

TEST(JsonTree, ReadsEachDocumentAsTheLibraryDoes) {
    // Numbers sit on both sides of each edge: 18446744073709551615 still fits 64 bits, and one
    // more becomes a double. Too small a number, such as 1e-400, reads as zero, while 1e400 is
    // refused. A byte order mark is skipped before a document but is no document by itself. The s
    // suffix keeps a zero byte in the string, which would otherwise end there.
    const std::vector<std::string> documents = {
        // Read.
        R"({"b":1,"a":[true,false,null],"c":{"":-0,"x":-0.0}})",
        R"(["\"\\\/\b\f\n\r\t","\u0041\u00e9\u20ac\ud83d\ude00\u0000","ü€😀",""])",
        R"([0,-1,1.5,1e5,1E-5,-2.5e+3,9223372036854775807,-9223372036854775808,18446744073709551615])",
        R"([18446744073709551616,-9223372036854775809,123456789012345678901234567890,1.7976931348623157e308])",
        R"([4.9e-324,2.5e-324,1e-400,-1e-400,0e999999,0.0000001e-330,1.0e-310])",
        R"({"a":1,"a":2,"b":{"c":1},"b":[3],"a":{"z":null}})",
        " \t\r\n[ 1 , { \"k\" : \"v\" } ]\n ",
        "\xEF\xBB\xBF{\"bom\":true}",
        "\"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        "3", "\"plain\"", "null", "{}", "[]", largeObject(),
        // Refused.
        "", " ", "{", "}", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "[1 2]", "01", "-", "+1", ".5",
        "1.", "1e", "1e+", "-01", "0x10", "[1]x", "[1][2]", "tru", "nulls", "True", "NaN", "Infinity", "1e400",
        "-1e400", "\"\\u12\"", "\"\\uD800\"", "\"\\uDC00\"", "\"\\uD800\\u0041\"", "\"\\uD800x\"", "\"\\x\"",
        "\"\x01\"", "\"\n\"", "\"unterminated", "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x9F\xBF\"",
        "\"\xED\xA0\x80\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\x80\"",
        "\"\xC2\"", "\"\xE2\x82\"", "\xEF\xBB", "\xEF\xBB\xBF", "[1]\0"s, "\0"s, "// c\n1", "/* c */ 1",
    };
    for (const std::string& text : documents) EXPECT_EQ(readsAsTheLibrary(text), "") << "document: " << text;
}

// Damaged copies of a document that holds every kind of value: a flipped, dropped or doubled
// byte, a cut, a piece copied elsewhere. Each must read as the library reads it.
TEST(JsonTree, DamagedDocumentsReadAsTheLibraryReadsThem) {
    const std::string seed =
        R"({"id":"TICKET-1","label":"build \"x\" \\ \/ \n","folder":"\/work\/ü€😀","holder":1234,"cancelled":false,)"
        R"("created":1798474533.617928,"rank":-2.5e-3,"needs":["simulator","\u00e9\ud83d\ude00"],"peak":null,)"
        R"("load":{"cpu":0.5,"bytes":18446744073709551615,"neg":-9223372036854775808,"big":1e308},"e":[],"o":{}})";
    // The start value is fixed and the generator's sequence is set by the C++ standard, so a
    // failing document turns up again in the next run.
    std::mt19937 random(20261228);
    // Mostly JSON punctuation and digits, so many changes stay close to valid text, plus the bytes
    // of é, of an encoded surrogate and of a character cut short.
    const std::string alphabet = "{}[]\",:\\/0123456789-+.eEtfnul \n\xC3\xA9\xED\xA0\x80\xF0\x9F";
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        const int changes = 1 + static_cast<int>(random() % 3);
        // Deleting or cutting can leave the text empty. The loop has to stop then, because the
        // position below is taken modulo the size.
        for (int c = 0; c < changes && !text.empty(); ++c) {
            const std::size_t at = random() % text.size();
            switch (random() % 5) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1); break;
            case 2: text.insert(at, 1, text[at]); break;
            // A cut at position 0 leaves an empty document, which both readers have to refuse.
            case 3: text.resize(at); break;
            default: {
                const std::size_t from = random() % text.size();
                // Copies at most 11 bytes. substr stops at the end of the text, so a piece taken
                // near the end is shorter.
                text.insert(at, text.substr(from, random() % 12));
            }
            }
        }
        const std::string found = readsAsTheLibrary(text);
        ASSERT_EQ(found, "") << "document: " << text;
        ++checked;
    }
    EXPECT_EQ(checked, 20000);
}

TEST(JsonTree, WireBoundsAndMalformedTextTellWhyAsTheLibraryDoes) {
    // Builds 65 nested arrays, one level more than the wire form allows. The same text has to read
    // in the store form, so the limit belongs to the form.
    std::string deep;
    for (int i = 0; i < 65; ++i) deep += "[";
    deep += std::string(65, ']');
    try {
        (void)Json::Value::parse(deep, Json::Form::wire).isArray();
        FAIL() << "65 levels read in the wire form";
    } catch (const Json::JsonError& e) {
        EXPECT_STREQ(e.what(), "nested deeper than 64 levels");
    }
    EXPECT_TRUE(Json::Value::parse(deep, Json::Form::store).isArray());

    // The library's message is taken at run time and not spelled out here, so the check follows
    // the wording of whichever library version is in use.
    std::string libraryWords;
    try {
        libraryWords = json::parse(R"({"a" 1})").dump();
    } catch (const json::exception& e) {
        libraryWords = e.what();
    }
    try {
        (void)Json::Value::parse(R"({"a" 1})", Json::Form::queue).isObject();
        FAIL() << "malformed text read";
    } catch (const Json::JsonError& e) {
        EXPECT_EQ(e.what(), libraryWords);
    }
}

// What the writer made before: the library's tree of the same values, dumped compactly,
// every "/" escaped unless in the agent form.
std::string libraryText(const json& j, Json::Form form, int indent = -1) {
    // The replace handler puts the replacement character in place of invalid UTF-8; the default
    // handler would throw.
    std::string text = j.dump(indent, ' ', false, json::error_handler_t::replace);
    if (form == Json::Form::agent) return text;
    std::string escaped;
    for (char c : text) {
        // In JSON text a slash can occur only inside a key or a string, so it can be escaped after
        // dumping without looking at the structure.
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Feeds a library value to the writer as a sequence of calls, going down into containers. Members
// arrive already sorted, since the library iterates by key, so this doesn't show that the writer
// sorts them.
void writeLibraryValue(Json::Writer& w, const json& j) {
    switch (j.type()) {
    case json::value_t::object:
        w.beginObject();
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The key has to be given before its value, because the writer attaches a value to the
            // last key given.
            w.key(it.key());
            writeLibraryValue(w, it.value());
        }
        w.endObject();
        return;
    case json::value_t::array:
        w.beginArray();
        for (const json& e : j) writeLibraryValue(w, e);
        w.endArray();
        return;
    case json::value_t::string: w.text(j.get_ref<const std::string&>()); return;
    case json::value_t::boolean: w.boolean(j.get<bool>()); return;
    case json::value_t::number_integer: w.integer(j.get<std::int64_t>()); return;
    case json::value_t::number_unsigned: w.unsignedInteger(j.get<std::uint64_t>()); return;
    case json::value_t::number_float: w.real(j.get<double>()); return;
    default: w.null(); return;
    }
}

TEST(JsonTree, CompactTextIsTheLibrarysByteForByte) {
    json j = json::parse(R"({"zeta":[1,-2,3.5,1e300,-0.0,0.1,100.0,5e-324,18446744073709551615,-9223372036854775808],)"
                         R"("alpha":{"b":"\/path\/x","a":"\"q\" \\ \b\f\n\r\t","":true,"é":null},"ü":"€😀",)"
                         R"("Z":[],"z":{},"ctl":"\u0001\u001f\u007f"})");
    // Added after parsing, since the parser would refuse these bytes. They cover a lead byte
    // before an ordinary character, an encoded surrogate, a sequence cut short, a byte that never
    // occurs in UTF-8 and a lead byte at the very end.
    j["bad utf-8"] = std::string("a\xC3(b\xED\xA0\x80 c\xF0\x9F\x98 d\xFF\xC2");
    j["\xFF key"] = "x";
    for (Json::Form form : {Json::Form::store, Json::Form::queue, Json::Form::reference, Json::Form::agent}) {
        Json::Writer w(form);
        writeLibraryValue(w, j);
        // The same writer is finished twice, first compact and then indented by two, so finish
        // must leave the value in place for the second call.
        EXPECT_EQ(w.finish(), libraryText(j, form));
        EXPECT_EQ(w.finish(true), libraryText(j, form, 2));
    }
}

// A value of random shape: objects and arrays nested a few levels, texts with escapes,
// slashes and non-ASCII letters, numbers of the three kinds.
json randomValue(std::mt19937& random, int depth) {
    // From depth 4 on only the cases 0 to 5 can be picked, which hold no further values. This is
    // what ends the recursion.
    const unsigned pick = random() % (depth >= 4 ? 6 : 8);
    switch (pick) {
    case 0: return nullptr;
    case 1: return random() % 2 == 0;
    // The generator gives 0 to 4294967295, and taking away 2 to the 31st spreads that over the
    // whole signed 32-bit range.
    case 2: return static_cast<std::int64_t>(random()) - (1LL << 31);
    case 3: return static_cast<std::uint64_t>(random()) << (random() % 32);
    // The factor runs from 2 to the -40th up to 2 to the 39th, so the result is never infinite and
    // can be written as JSON.
    case 4: return std::ldexp(static_cast<double>(random()) - 2e9, static_cast<int>(random() % 80) - 40);
    case 5: {
        // Each piece is complete UTF-8, so the joined text stays valid and dump can be called on
        // it without an error handler.
        static const char* pieces[] = {"a", "/", "\"", "\\", "\n", "\x01", "é", "€", "😀", " ", "key"};
        std::string text;
        for (unsigned n = random() % 6; n > 0; --n) text += pieces[random() % std::size(pieces)];
        return text;
    }
    case 6: {
        json array = json::array();
        for (unsigned n = random() % 5; n > 0; --n) array.push_back(randomValue(random, depth + 1));
        return array;
    }
    default: {
        json object = json::object();
        // Eight numbers, with or without a slash, make 16 possible keys. A repeated key overwrites
        // the earlier value, so the object may end up with fewer members than n.
        for (unsigned n = random() % 6; n > 0; --n) object["k" + std::to_string(random() % 8) + (n % 2 ? "/" : "")] = randomValue(random, depth + 1);
        return object;
    }
    }
}

TEST(JsonTree, ValuesOfEveryShapeAreWrittenAsTheLibraryWroteThem) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const json j = randomValue(random, 0);
        for (Json::Form form : {Json::Form::store, Json::Form::agent}) {
            Json::Writer w(form);
            writeLibraryValue(w, j);
            ASSERT_EQ(w.finish(), libraryText(j, form)) << j.dump();
            ASSERT_EQ(w.finish(true), libraryText(j, form, 2)) << j.dump();
        }
        // The text reads back as the library reads it.
        ASSERT_EQ(readsAsTheLibrary(j.dump()), "") << j.dump();
    }
}

// Keys given twice, values given without a key, keys given in an array: where the
// library's tree put each value.
TEST(JsonTree, CompactTextPlacesValuesAsTheLibrarysTreeDid) {
    // The writer holds one pending key that isn't tied to a container: a key given inside an array
    // or an inner object still applies after that container is closed. The calls below go through
    // this, and the expected text is in key order although the calls are not.
    Json::Writer w(Json::Form::store);
    w.beginObject();
    w.integer(0);  // no key yet: the empty key
    w.key("b");
    w.integer(1);
    w.key("a");
    w.beginArray();
    w.key("ignored in an array");
    w.integer(2);
    w.endArray();
    w.integer(3);  // no new key: takes the one given in the array, replacing nothing
    // Gives b a second time, so the object below replaces the 1 written earlier.
    w.key("b");
    w.beginObject();
    w.key("c");
    w.text("x/y");
    w.endObject();
    w.integer(4);  // the last key given was "c"
    w.endObject();
    EXPECT_EQ(w.finish(), R"({"":0,"a":[2],"b":{"c":"x\/y"},"c":4,"ignored in an array":3})");
    // The top-level object is closed, so another value has no place to go and is refused by
    // throwing.
    EXPECT_THROW(w.integer(5), Json::JsonError);

    Json::Writer unfinished(Json::Form::queue);
    unfinished.beginArray();
    unfinished.beginObject();
    unfinished.key("k");
    unfinished.real(1.0);
    // Neither the object nor the array was closed; finish closes both. A writer that was given no
    // value at all finishes as null.
    EXPECT_EQ(unfinished.finish(), R"([{"k":1.0}])");
    EXPECT_EQ(Json::Writer(Json::Form::store).finish(), "null");
}

}  // namespace
}  // namespace jsonTreeTest
