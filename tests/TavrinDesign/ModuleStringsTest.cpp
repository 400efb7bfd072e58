// The module's own texts: looked up by their English wording in the locale's language,
// shown in English where a table lacks them, and their placeholders filled in order.

#include "Appearances.hpp"
#include "TestFolder.hpp"

#include "TavrinDesign/ModuleStrings.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace moduleStringsTest {
namespace {

using namespace TavrinDesign;
using TavrinDesignTest::english;
using TavrinDesignTest::hebrew;
using TavrinDesignTest::russian;

// Checks that texts are found by their English wording in tables read from a folder, one JSON file
// to a language, and that a failed lookup gives the wording back. moduleText is tested on the
// module's own texts, while the tests of bad or partial folders build a ModuleStrings on a
// TestFolder. Filling the placeholders is a separate step, so a text shown in English still has
// its placeholders to fill.
TEST(ModuleStrings, EveryTextIsTranslatedIntoRussianAndHebrew) {
    const QString keys[] = {"Updated %@", "out of date", "%@, scale %@ to %@"};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(moduleText(key, english()), key);
        const QString ru = moduleText(key, russian());
        const QString he = moduleText(key, hebrew());
        EXPECT_NE(ru, key);
        EXPECT_NE(he, key);
        // Arguments are matched by order alone: a translation with fewer placeholders would lose
        // one, and one with more would show a bare %@.
        EXPECT_EQ(ru.count(QStringLiteral("%@")), key.count(QStringLiteral("%@")));
        EXPECT_EQ(he.count(QStringLiteral("%@")), key.count(QStringLiteral("%@")));
    }
    EXPECT_EQ(moduleText("out of date", russian()), QString::fromUtf8("устарело"));
}

TEST(ModuleStrings, AnUnknownLanguageOrKeyShowsTheEnglishWording) {
    EXPECT_EQ(moduleText("out of date", QLocale(QLocale::German, QLocale::Germany)), "out of date");
    EXPECT_EQ(moduleText("Not in any table", russian()), "Not in any table");
    EXPECT_EQ(moduleText("out of date", QLocale::c()), "out of date");
}

TEST(ModuleStrings, TheSharedTablesAreReadOnce) { EXPECT_EQ(&ModuleStrings::shared(), &ModuleStrings::shared()); }

TEST(ModuleStrings, ATableFolderThatCannotBeReadIsAnError) {
    const TestFolder folder;
    // The folder is still empty here, and a folder without a table is an error, not an empty set
    // of texts.
    EXPECT_THROW(ModuleStrings(QString::fromStdString(folder.path().string())), ModuleStringsError);
    std::ofstream(folder.path() / "ru.json") << "[\"not an object\"]";
    EXPECT_THROW(ModuleStrings(QString::fromStdString(folder.path().string())), ModuleStringsError);
    // Opening the stream empties the file first, so this replaces the array written above; the
    // unnamed stream closes at the end of the statement, before the folder is read.
    std::ofstream(folder.path() / "ru.json") << R"({"out of date": "устарело", "count": 3})";
    const ModuleStrings strings(QString::fromStdString(folder.path().string()));
    EXPECT_EQ(strings.text("out of date", russian()), QString::fromUtf8("устарело"));
    // A value that is not a string costs only its own key, which falls back to English; the rest
    // of the table still loads.
    EXPECT_EQ(strings.text("count", russian()), "count");
}

TEST(ModuleStrings, OnlyTheFolderJsonFilesAreTables) {
    const TestFolder folder;
    std::ofstream(folder.path() / "notes.txt") << "not a table";
    // With nothing before the suffix there is no language to name, so this file does not count as
    // a table and the folder still throws.
    std::ofstream(folder.path() / ".json") << "{}";
    EXPECT_THROW(ModuleStrings(QString::fromStdString(folder.path().string())), ModuleStringsError);
    // The suffix is matched whatever its case. The .bak file beside it is passed over, which is
    // why Russian falls back to English below.
    std::ofstream(folder.path() / "he.JSON") << R"({"out of date": "לא מעודכן"})";
    std::ofstream(folder.path() / "ru.json.bak") << "not a table";
    const ModuleStrings strings(QString::fromStdString(folder.path().string()));
    EXPECT_EQ(strings.text("out of date", hebrew()), QString::fromUtf8("לא מעודכן"));
    EXPECT_EQ(strings.text("out of date", russian()), "out of date");
}

TEST(ModuleStrings, PlaceholdersAreFilledInOrder) {
    struct Case {
        const char* format;
        QStringList arguments;
        const char* filled;
    };
    // Arguments left over are ignored, and placeholders left over stay in the text. An argument
    // that itself holds %@ comes out as written.
    const Case cases[] = {
        {"%@, scale %@ to %@", {"42 %", "0", "100 %"}, "42 %, scale 0 to 100 %"},
        {"Updated %@", {"14:05"}, "Updated 14:05"},
        {"%@%@", {"a", "b"}, "ab"},
        {"no placeholder", {"x"}, "no placeholder"},
        {"%@ and %@", {"one"}, "one and %@"},
        {"%@", {"%@ inside"}, "%@ inside"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fillPlaceholders(c.format, c.arguments), c.filled) << c.format;
    }
}

}  // namespace

}  // namespace moduleStringsTest
