#include "VantorCore/Text/AppLanguage.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace appLanguageTest {
namespace {

const std::string mark = "\u200F";
const std::string shalom = "שלום";

AppLanguage fromVariables(const std::map<std::string, std::string>& set) {
    return Language::fromEnvironment([&](const char* name) -> std::optional<std::string> {
        auto at = set.find(name);
        if (at == set.end()) return std::nullopt;
        return at->second;
    });
}

TEST(AppLanguage, TheFirstEntryInOneOfOurLanguagesWins) {
    using Vars = std::map<std::string, std::string>;
    EXPECT_EQ(fromVariables(Vars{}), AppLanguage::en);
    EXPECT_EQ(fromVariables(Vars{{"LANGUAGE", "de:ru"}}), AppLanguage::ru);
    EXPECT_EQ(fromVariables(Vars{{"LANGUAGE", "C"}}), AppLanguage::en);
    EXPECT_EQ(fromVariables(Vars{{"LANG", "he_IL.UTF-8"}}), AppLanguage::he);
    EXPECT_EQ(fromVariables(Vars{{"LANG", "uk_UA.UTF-8"}}), AppLanguage::en);
    EXPECT_EQ(fromVariables(Vars{{"LANGUAGE", "fr"}, {"LC_ALL", "C"}, {"LC_MESSAGES", "ru_RU@euro"}, {"LANG", "he"}}),
              AppLanguage::ru);
    // The list comes before the locale variables, and LC_ALL before LANG.
    EXPECT_EQ(fromVariables(Vars{{"LANGUAGE", "en_GB:ru"}, {"LANG", "he_IL"}}), AppLanguage::en);
    EXPECT_EQ(fromVariables(Vars{{"LC_ALL", "he_IL.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}), AppLanguage::he);
    // A code must be exactly ours: "rus" or "hebrew" is not.
    EXPECT_EQ(fromVariables(Vars{{"LANGUAGE", "rus::hebrew"}, {"LANG", "C.UTF-8"}}), AppLanguage::en);
}

TEST(AppLanguage, RawValuesRoundTrip) {
    for (AppLanguage l : {AppLanguage::en, AppLanguage::ru, AppLanguage::he}) {
        EXPECT_EQ(Language::fromRaw(Language::rawValue(l)), l);
    }
    EXPECT_FALSE(Language::fromRaw("EN"));
    EXPECT_FALSE(Language::fromRaw(""));
}

TEST(AppLanguage, HebrewIsMarkedRightToLeftOnlyWhereNeeded) {
    EXPECT_TRUE(Language::containsHebrew("disk " + shalom));
    EXPECT_FALSE(Language::containsHebrew("диск 42 GB"));
    EXPECT_EQ(Language::rtlMarked(""), "");
    EXPECT_EQ(Language::rtlMarked("plain"), "plain");
    EXPECT_EQ(Language::rtlMarked(shalom), shalom);                       // begins with a Hebrew letter
    EXPECT_EQ(Language::rtlMarked("42 " + shalom), mark + "42 " + shalom);  // holds Hebrew further on
    EXPECT_EQ(Language::rtlMarked(mark + "42 " + shalom), mark + "42 " + shalom);
    EXPECT_EQ(Language::rtlMarked("\xff broken"), "\xff broken");
}

TEST(AppLanguage, PickersFallBackToEnglishAndMarkTheHebrewChoice) {
    EXPECT_EQ(Language::text(AppLanguage::en, "Disk", "Диск", shalom), "Disk");
    EXPECT_EQ(Language::text(AppLanguage::ru, "Disk", "Диск"), "Диск");
    EXPECT_EQ(Language::text(AppLanguage::ru, "Disk"), "Disk");
    EXPECT_EQ(Language::text(AppLanguage::he, "Disk", "Диск", "3 " + shalom), mark + "3 " + shalom);
    EXPECT_EQ(Language::text(AppLanguage::he, "Disk", "Диск"), "Disk");  // an English fallback stays unmarked

    using Lines = std::vector<std::string>;
    EXPECT_EQ(Language::lines(AppLanguage::ru, Lines{"a", "b"}), (Lines{"a", "b"}));
    EXPECT_EQ(Language::lines(AppLanguage::he, Lines{"a"}, Lines{"б"}, Lines{"1 " + shalom, shalom}),
              (Lines{mark + "1 " + shalom, shalom}));
}

TEST(AppLanguage, TablesAreLookedUpByTheirRussianText) {
    const std::string three = "3 " + shalom;
    const Language::TextRow rows[] = {{"Диск", "Disk", three}, {"Папка", "Folder", shalom}};
    EXPECT_EQ(Language::fromTable(rows, "Диск", AppLanguage::ru), "Диск");
    EXPECT_EQ(Language::fromTable(rows, "Папка", AppLanguage::en), "Folder");
    EXPECT_EQ(Language::fromTable(rows, "Диск", AppLanguage::he), mark + "3 " + shalom);
    EXPECT_EQ(Language::fromTable(rows, "Файл", AppLanguage::en), "Файл");  // no row: the Russian as written
}

}  // namespace
}  // namespace appLanguageTest
