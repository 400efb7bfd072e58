// How the move window words the relocation core's folders and problems, in Russian and
// in the two other languages.

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Move/MoveStrings.hpp"
#include "Tavrin_Kelvane/Move/MoveWording.hpp"

#include <gtest/gtest.h>

namespace moveWordingTest {
namespace {

// For an id in the catalogue the passed title is ignored, even when it is empty; for an id outside
// it the passed title comes back unchanged.
TEST(MoveWording, TitlesComeFromTheCatalogueIdsOnly) {
    struct Case {
        std::string id, title, expected;
    };
    for (const Case& c : std::vector<Case>{
             {"xcode-derived-data", "whatever is passed", "Xcode DerivedData"},
             {"npm-cache", "npm cache", "Кэш npm"},
             {"swiftpm-cache", "", "Кэш пакетов Swift"},
             {"folder:/home/u/Видео/old", "old", "old"},  // a picked folder keeps its name
             {"NPM-CACHE", "shouting", "shouting"},       // ids match exactly
         }) {
        EXPECT_EQ(moveTitle(c.id, c.title, AppLanguage::ru), c.expected) << c.id;
    }
    EXPECT_EQ(moveTitle("npm-cache", "x", AppLanguage::en), "npm cache");
    EXPECT_EQ(moveTitle("npm-cache", "x", AppLanguage::he), "מטמון npm");
}

// Names of programs are carried into the sentence as written, while disk names and sizes are
// dropped, so one wording covers "1.0 GB free" and "52 MB free" alike.
TEST(MoveWording, ProblemsAreWordedByTheFirstRuleThatApplies) {
    struct Case {
        std::string core, expected;
    };
    // "in use by" is recognised with and without the "; quit it first" ending, and both forms must
    // give the same sentence.
    for (const Case& c : std::vector<Case>{
             {"read-only", "диск только для чтения"},
             {"app data in Library: programs expect it on the Mac", "это данные программ, они нужны на Mac"},
             {"a main folder of your home: move what is inside it instead", "это главная папка, перенесите то, что внутри"},
             {"in use by firefox, code; quit it first", "её сейчас использует firefox, code: закройте и повторите"},
             {"in use by sleep", "её сейчас использует sleep: закройте и повторите"},
             {"exfat: permissions and links are lost there; format the disk as ext4",
              "этот формат теряет права и ссылки, нужен ext4"},
             {"connect Backup first", "сначала подключите диск"},
             {"Backup has 1.0 GB free, 2.3 GB needed", "не хватает свободного места"},
             {"Backup has 52 MB free, 954 MB needed", "не хватает свободного места"},
             {"the copy differs from the original (a/b: size); nothing was changed",
              "копия не совпала с оригиналом, ничего не изменено"},
             // Only whole texts match the table; nothing else is translated.
             {"the disk is read-only now", "the disk is read-only now"},
             {"cp: cannot create: No space left", "cp: cannot create: No space left"},
             {"", ""},
         }) {
        EXPECT_EQ(moveProblemText(c.core, AppLanguage::ru), c.expected) << c.core;
    }
    // English goes through the rules too: the ending "; quit it first" turns into ": quit it and
    // try again", while "a disk image" comes back as it was.
    EXPECT_EQ(moveProblemText("in use by sleep; quit it first", AppLanguage::en), "in use by sleep: quit it and try again");
    EXPECT_EQ(moveProblemText("a disk image", AppLanguage::en), "a disk image");
}

TEST(MoveWording, TextsWithoutARowShowAsWrittenAndSizesFollowTheLanguage) {
    // The Russian text is itself the lookup key, so Russian needs only the value put in place of
    // "%@", and a key without a row is shown in Russian in the other languages too.
    EXPECT_EQ(MoveStrings::localized("Перенесено: %@", "3", AppLanguage::ru), "Перенесено: 3");
    EXPECT_EQ(MoveStrings::localized("Перенесено: %@", "3", AppLanguage::en), "Moved: 3");
    EXPECT_EQ(MoveStrings::localized("нет такой строки", AppLanguage::en), "нет такой строки");
    // A value holding "%@" is put in once, as it is.
    EXPECT_EQ(MoveStrings::localized("Переношу: %@", "%@", AppLanguage::ru), "Переношу: %@");
    // In Hebrew a size with its unit keeps its order: it stands isolated in the sentence.
    EXPECT_EQ(MoveStrings::localized("Перенести %@", "51.0 GB", AppLanguage::he), "העבר \u2068" "51.0 GB\u2069");
    // Sizes here count in powers of 1024: 3'435'973'837 / 1'073'741'824 is 3.2, where powers of
    // 1000 would give 3.4. The decimal point stays a point in Russian as well.
    EXPECT_EQ(formatByteSize(3'435'973'837, AppLanguage::ru), "3.2 ГБ");
    EXPECT_EQ(formatByteSize(3'435'973'837, AppLanguage::en), "3.2 GB");
    // Zero is worded as less than one megabyte, not as "0", and the unit stays in Latin letters in
    // Hebrew.
    EXPECT_EQ(formatByteSize(0, AppLanguage::he), "< 1 MB");
}

}  // namespace
}  // namespace moveWordingTest
