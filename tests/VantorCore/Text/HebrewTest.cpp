#include "VantorCore/Disk/CleanupCatalogue.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Text/Hebrew.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace hebrewTest {
namespace {

TEST(Hebrew, TableHoldsEveryRowWithHebrewValues) {
    EXPECT_EQ(Hebrew::table().size(), 113u);
    for (const auto& [russian, hebrew] : Hebrew::table()) EXPECT_TRUE(Language::containsHebrew(hebrew)) << russian;
    EXPECT_EQ(Hebrew::table().at("Кэш"), "מטמון");
    EXPECT_EQ(Hebrew::table().at("Скачанные модели ИИ (Hugging Face)"),
              Hebrew::table().at("Скачанные модели AI (Hugging Face)"));
    for (const std::string& key : Hebrew::prefixKeys()) {
        EXPECT_TRUE(Hebrew::table().contains(key)) << key;
        EXPECT_TRUE(key.ends_with(": ")) << key;
    }
}

TEST(Hebrew, FromRussianMatchesRowsExactlyAndPrefixesKeepTheirRest) {
    struct Case {
        std::optional<std::string> russian;
        std::optional<std::string> hebrew;
    } cases[] = {
        {"Кэш", "מטמון"},
        {"Программа", "יישום"},
        {"сейчас работает Xcode 16", "פועל עכשיו: Xcode 16"},
        {"Скачанные образы симулятора, уже установлены: iOS 17.5, iOS 18.0",
         "תמונות סימולטור שהורדו, כבר מותקנות: iOS 17.5, iOS 18.0"},
        {"Скачанные образы симулятора, не установлены: watchOS 10.2", "תמונות סימולטור שהורדו, לא מותקנות: watchOS 10.2"},
        {std::nullopt, std::nullopt},
        {"Неизвестный текст", std::nullopt},
        {"кэш", std::nullopt},                                  // another letter case
        {"Кэш ", std::nullopt},                                 // an extra blank
        {"Журналы и отчеты о сбоях старше 30 дней", std::nullopt},  // "е" for "ё"
        {"сейчас работает", std::nullopt},                      // the prefix needs its blank
    };
    for (const Case& c : cases) EXPECT_EQ(Hebrew::fromRussian(c.russian), c.hebrew) << c.russian.value_or("(none)");
}

TEST(Hebrew, TextFromRussianPicksByLanguageAndFallsBackToEnglish) {
    EXPECT_EQ(Language::textFromRussian(AppLanguage::en, "Cache", "Кэш"), "Cache");
    EXPECT_EQ(Language::textFromRussian(AppLanguage::ru, "Cache", "Кэш"), "Кэш");
    EXPECT_EQ(Language::textFromRussian(AppLanguage::he, "Cache", "Кэш"), "מטמון");
    EXPECT_EQ(Language::textFromRussian(AppLanguage::he, "npm cache", "Кэш npm"), "מטמון npm");
    EXPECT_EQ(Language::textFromRussian(AppLanguage::he, "Running Xcode", "сейчас работает Xcode"),
              "פועל עכשיו: Xcode");
    // No row: English, unmarked since it holds no Hebrew.
    EXPECT_EQ(Language::textFromRussian(AppLanguage::he, "Something", "Что-то"), "Something");
}

// Every Russian text the disk-usage and cleanup core can show has a row or matches a
// prefix rule; a text without one would silently show in English to a Hebrew reader.
TEST(Hebrew, EveryRussianTextOfTheDiskViewsHasHebrew) {
    std::vector<std::string> texts = DiskUsage::kindTextsRu();
    for (const Cleanup::Target& target : Cleanup::targets()) texts.insert(texts.end(), {target.titleRu, target.afterRu});
    for (const std::string& id : Cleanup::dynamicIDs()) {
        const Cleanup::Target& target = Cleanup::finderTarget(id);
        texts.insert(texts.end(), {target.titleRu, target.afterRu});
    }
    texts.push_back("сейчас работает node");  // what a busy item's skipped text reads
    // Names that read the same in every language.
    const std::set<std::string> names{"iCloud Drive", "Xcode DerivedData"};
    for (const std::string& text : texts) {
        if (names.contains(text)) continue;
        EXPECT_TRUE(Hebrew::fromRussian(text)) << "no Hebrew for \"" << text << "\"";
    }
}

}  // namespace
}  // namespace hebrewTest
