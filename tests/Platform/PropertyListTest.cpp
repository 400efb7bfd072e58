/*
 * Checks the calls that take only the string entries of a property list: parseTexts from the root
 * dictionary, parseNestedTexts from a dictionary under one of its keys, and texts from a file.
 * Entries of other kinds are left out without an error. A document of the wrong shape gives
 * nothing, which differs from the empty map that a dictionary without strings gives.
 */
#include "Platform/PropertyList.hpp"

#include <gtest/gtest.h>

using Texts = std::map<std::string, std::string>;

TEST(PropertyList, TextsOfTheRootDictionary) {
    struct Case {
        const char* what;
        std::string xml;
        std::optional<Texts> expected;
    };
    const std::vector<Case> cases{
        {"strings only, other kinds and nested entries left out",
         R"(<?xml version="1.0"?><plist version="1.0"><dict><key>a</key><string>x &lt;y&gt;</string>)"
         R"(<key>n</key><integer>3</integer><key>d</key><dict><key>a2</key><string>deep</string></dict>)"
         R"(<key>t</key><true/><key>e</key><string></string></dict></plist>)",
         Texts{{"a", "x <y>"}, {"e", ""}}},
        {"text in pieces and CDATA", "<plist><dict><key>k</key><string>one <![CDATA[& two]]></string></dict></plist>",
         Texts{{"k", "one & two"}}},
        {"empty dictionary", "<plist><dict/></plist>", Texts{}},
        {"root is an array", "<plist><array><string>a</string></array></plist>", std::nullopt},
        {"not a plist", "<dict><key>a</key><string>b</string></dict>", std::nullopt},
        {"malformed", "<plist><dict><key>a</key><string>b</dict></plist>", std::nullopt},
        {"binary", std::string("bplist00\xd1\x01\x02", 11), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PropertyList::parseTexts(c.xml), c.expected) << c.what;
}

TEST(PropertyList, MissingFileGivesNothing) {
    EXPECT_EQ(PropertyList::texts("/nonexistent/device.plist"), std::nullopt);
    // This path exists and opens, yet it is no regular file and reads as empty, so opening alone
    // must not count as success.
    EXPECT_EQ(PropertyList::texts("/dev/null"), std::nullopt);
}

TEST(PropertyList, TextsOfANestedDictionary) {
    const std::string xml =
        R"(<plist><dict><key>a</key><string>root</string><key>Props</key><dict><key>Build</key><string>B1</string>)"
        R"(<key>n</key><integer>1</integer><key>deeper</key><dict><key>x</key><string>no</string></dict></dict>)"
        R"(<key>Other</key><dict><key>Build</key><string>wrong</string></dict></dict></plist>)";
    // Build stands in two dictionaries with different values, so B1 shows that the entries came
    // from the one asked for.
    EXPECT_EQ(PropertyList::parseNestedTexts(xml, "Props"), (Texts{{"Build", "B1"}}));
    EXPECT_EQ(PropertyList::parseNestedTexts(xml, "Missing"), std::nullopt);
    EXPECT_EQ(PropertyList::parseNestedTexts(xml, "a"), std::nullopt) << "a text, not a dictionary";
    // Read from its root, the same document keeps only the entry a, as Props and Other are
    // dictionaries.
    EXPECT_EQ(PropertyList::parseTexts(xml), (Texts{{"a", "root"}}));
}
