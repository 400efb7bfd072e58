/*
 * Checks the dictionary that maps hashes in the resolver log back to host names. The tests follow
 * its life: a text list is parsed into names and canaries, the collector's own lookups are matched
 * with log lines to learn each name's hash, the canaries later show whether the hashes still hold,
 * and the result is stored as JSON. All of it works on values passed in, without real lookups or
 * files.
 */
#include "VantorCore/NetTrail/NameDictionary.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace nameDictionaryTest {
namespace {

// Seconds are counted from 1,800,000,000, which is 2027-01-15 08:00:00 UTC, the time that the
// stored form below shows for at(0).
Date at(double seconds) {
    return Date{} + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(1'800'000'000.0 + seconds));
}

TEST(NameDictionaryTest, PublicNameList) {
    // Names are put in lower case, stripped of surrounding blanks, including the non-breaking and
    // the ideographic space, and cut at a hash sign. A repeated name keeps its first place. The
    // canary section runs from its heading to the next comment line, and an empty line does not
    // end it.
    const std::string text =
        "# names every machine resolves\n"
        "  Example.COM\t\n"
        "example.com # again, in lower case\n"
        "\u00a0api.example.org\u3000\n"
        "   # an indented comment\n"
        "#canaries are not opened without the space\n"
        "plain.example.net\n"
        "# Canaries: a salt probe\n"
        "api.example.org\n"
        "canary-one.example\n"
        "\n"
        "CANARY-TWO.example#x\n"
        "# end\n"
        "after.example\n";
    NameDictionary::List list = NameDictionary::parseList(text);
    EXPECT_EQ(list.names, (std::vector<std::string>{"example.com", "api.example.org", "plain.example.net",
                                                    "canary-one.example", "canary-two.example", "after.example"}));
    // api.example.org stands in the canary section too but was already listed as an ordinary name,
    // so it does not become a canary. Canaries are listed among the names as well.
    EXPECT_EQ(list.canaries, (std::vector<std::string>{"canary-one.example", "canary-two.example"}));
    EXPECT_EQ(NameDictionary::parseList(""), NameDictionary::List{});
}

// A hash is learned for a name when the collector's own lines during that lookup show exactly one
// distinct hash. The lookup's window opens slightly before its start, wide enough for 0.02 s but
// not for 0.03 s.
TEST(NameDictionaryTest, LearningFromOwnLookups) {
    const std::int32_t self = 100;
    std::vector<NameDictionary::Asked> asked = {
        {"one.example", at(0), at(1), {"192.0.2.1"}},
        {"two.example", at(10), at(11), {"192.0.2.2"}},
        {"three.example", at(20), at(21), {"192.0.2.3"}},
        {"four.example", at(30), at(31), {"192.0.2.4"}},
        {"canary.example", at(40), at(41), {"192.0.2.5", "2001:db8::5"}},
        {"early.example", at(50), at(51), {}},
    };
    std::vector<ResolverLog::Ask> lines = {
        {at(0.5), 999, "other"},         // another process: ignored
        {at(0.5), self, "h1"},
        {at(10.2), self, "h2a"},         // two hashes: nothing learned
        {at(10.8), self, "h2b"},
        {at(20.2), self, "h3"},          // the same hash twice: learned
        {at(20.9), self, "h3"},
        {at(29.98), self, "h4"},         // 0.02 s before the start: counts
        {at(40.5), self, "hc"},
        {at(49.97), self, "h5"},         // 0.03 s before: does not
    };
    NameDictionary d = NameDictionary::learn(asked, lines, self, {"canary.example"}, "6.1.0", at(60));
    EXPECT_EQ(d.learned, at(60));
    EXPECT_EQ(d.macBuild, "6.1.0");
    EXPECT_EQ(d.names, (std::map<std::string, std::string>{
                           {"h1", "one.example"}, {"h3", "three.example"}, {"h4", "four.example"}, {"hc", "canary.example"}}));
    // Addresses are kept only for names whose hash was learned: two.example had an answer but two
    // hashes, so it is left out.
    EXPECT_EQ(d.addresses.size(), 4u);
    EXPECT_EQ(d.addresses.at("canary.example"), (std::vector<std::string>{"192.0.2.5", "2001:db8::5"}));
    // Names are keyed by hash for reading the log, canaries by name for comparing a new hash with
    // the old one.
    EXPECT_EQ(d.canaries, (std::map<std::string, std::string>{{"canary.example", "hc"}}));
}

// The answer has three states. Without a hash for a known canary nothing can be said; if those
// seen all match, the salt is unchanged; a single different one is enough for false, even beside a
// match.
TEST(NameDictionaryTest, SaltTest) {
    NameDictionary d;
    d.canaries = {{"a.example", "ha"}, {"b.example", "hb"}};
    EXPECT_EQ(d.saltUnchanged({}), std::nullopt);
    EXPECT_EQ(d.saltUnchanged({{"c.example", "hc"}}), std::nullopt);
    EXPECT_EQ(d.saltUnchanged({{"a.example", "ha"}, {"c.example", "x"}}), true);
    EXPECT_EQ(d.saltUnchanged({{"a.example", "ha"}, {"b.example", "changed"}}), false);
}

// Fixes the exact text of the stored form, keys in alphabetical order and the time in UTC. An
// empty canary map is still written, because reading fails when that key is absent, as the last
// check shows.
TEST(NameDictionaryTest, StoredForm) {
    NameDictionary d{at(0), {{"h", "x.example"}}, {{"x.example", {"192.0.2.1"}}}, {}, "6.1.0"};
    auto json = Json::toJson(d, Json::Form::store);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json,
              R"({"addresses":{"x.example":["192.0.2.1"]},"canaries":{},"learned":"2027-01-15T08:00:00Z","macBuild":"6.1.0","names":{"h":"x.example"}})");
    EXPECT_EQ(Json::fromJson<NameDictionary>(*json, Json::Form::store), d);
    EXPECT_FALSE(Json::fromJson<NameDictionary>(R"({"addresses":{},"learned":"2027-01-15T08:00:00Z","macBuild":"","names":{}})",
                                                Json::Form::store));
}

}  // namespace
}  // namespace nameDictionaryTest
