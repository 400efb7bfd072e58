/*
 * Checks the uninstall window's helpers without a model or a window: filtering, sorting and
 * totalling of app lists, and the texts built from removal results, failures and dates. Inputs are
 * made in memory and their paths are only strings, so nothing has to exist on disk. Most tests
 * walk a table of cases and compare whole strings or whole lists, which pins wording, order and
 * number forms exactly. A change of a message therefore has to be made here too.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallLists.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallMessages.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"
#include "VantorCore/Text/LocaleContains.hpp"

#include <gtest/gtest.h>

namespace uninstallListsTest {
namespace {

using Uninstall::App;
using Uninstall::Failure;
using Kind = Uninstall::Failure::Kind;
using Strings = std::vector<std::string>;

// Leaving out `bytes` makes an app whose size was not measured, which the size tests keep apart
// from a measured 0.
App app(std::string name, std::optional<std::int64_t> bytes = std::nullopt) {
    App a;
    // Has to come before the move on the next line: a moved-from string has no guaranteed content,
    // so the path could lose its name.
    a.path = "/opt/" + name;
    a.name = std::move(name);
    a.bytes = bytes;
    return a;
}

// Keeps the order of `apps`, so comparing the result checks the sorting as well as which apps are
// there.
Strings names(const std::vector<App>& apps) {
    Strings out;
    for (const App& a : apps) out.push_back(a.name);
    return out;
}

TEST(UninstallLists, TheSearchTrimsSpacesAndTabsAndIgnoresCaseAsTheLocaleSeesIt) {
    const std::vector<App> apps{app("Firefox"), app("Telegram Desktop"), app("Блокнот"), app("GIMP")};
    struct Case {
        std::string query;
        Strings found;
    };
    // Only the ends of a query are trimmed: "  fire\t" becomes "fire", while the space inside "m
    // d" stays and matches across "Telegram Desktop". A query with nothing left after trimming
    // returns the full list in its original order.
    const Case cases[] = {
        {"", {"Firefox", "Telegram Desktop", "Блокнот", "GIMP"}},
        {" \t  ", {"Firefox", "Telegram Desktop", "Блокнот", "GIMP"}},
        {"  fire\t", {"Firefox"}},
        {"gimp", {"GIMP"}},
        {"БЛОК", {"Блокнот"}},
        {"m d", {"Telegram Desktop"}},
        {"fire\n", {}},  // a newline is not trimmed
        {"zzz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(UninstallLists::filtered(apps, c.query)), c.found) << c.query;
}

// The prepared search answers as the one-pair helper does: case ignored, accents counted,
// never a letter without the accents it carries.
TEST(UninstallLists, ThePreparedSearchAgreesWithTheLocaleContainment) {
    struct Case {
        std::string name, part;
        bool contained;
    };
    // "ß" is not taken as "SS", and "nai" is not found in "naïve" because the accent counts. An
    // empty part is contained in nothing, even in "Zoom", whereas an empty query to filtered()
    // returns all apps.
    const Case cases[] = {
        {"Café Manager", "CAFÉ", true}, {"Café Manager", "cafe", false}, {"Cafe", "café", false},
        {"Ёлка", "ёл", true},           {"Ёлка", "ЕЛ", false},          {"Straße", "STRASSE", false},
        {"GIMP 2.10", "p 2.1", true},   {"Telegram", "gramm", false},    {"naïve", "nai", false},
        {"naïve", "naï", true},         {"Zoom", "", false},             {"", "a", false},
    };
    // The search is built once over all names and then asked by position, so entry i here must
    // belong to cases[i]. Names that occur twice, such as "Café Manager", are kept twice for that
    // reason.
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    const NameSearch search(names);
    // Both searches are held to the same expected value, so a change to one that is not made to
    // the other fails here.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(search.contains(i, c.part), c.contained) << c.name << " / " << c.part;
        EXPECT_EQ(Text::localeContains(c.name, c.part), c.contained) << c.name << " / " << c.part;
    }
}

TEST(UninstallLists, LargerAppsFirstTiesByCodePointsAndUnmeasuredAsZero) {
    // Three apps tie at 10 bytes and are ordered by code point: "Z" (0x5A), "a" (0x61), "b"
    // (0x62), where a caseless order would put "Z" last. "unmeasured" counts as 0, ties with
    // "zero" and comes before it by name.
    std::vector<App> apps{app("b", 10), app("unmeasured"), app("a", 10), app("Z", 10), app("big", 500), app("zero", 0)};
    UninstallLists::sortBySize(apps);
    EXPECT_EQ(names(apps), (Strings{"big", "Z", "a", "b", "unmeasured", "zero"}));
}

TEST(UninstallLists, TheChosenSizeCountsOnlyChosenLeftoversAndMissingSizesAsZero) {
    const App selected = app("Tool", 1000);
    // The last field is `byName`: the third leftover was matched by its name alone, which is a
    // weaker sign that it belongs to the app.
    const std::vector<Uninstall::Leftover> leftovers{
        {"/h/.config/tool", ".config", 10, false}, {"/h/.cache/tool", ".cache", std::nullopt, false},
        {"/h/.local/share/Tool", ".local/share", 100, true}};
    const std::set<std::string> chosen = UninstallLists::initiallyChosen(leftovers);
    EXPECT_EQ(chosen, (std::set<std::string>{"/h/.config/tool", "/h/.cache/tool"})) << "found by name starts unchosen";
    // 1000 for the app, 10 for the config folder and 0 for the unmeasured cache make 1010. The 100
    // bytes of the unchosen folder stay out.
    EXPECT_EQ(UninstallLists::totalBytes(&selected, leftovers, chosen), 1010);
    // A null app adds nothing, so the total is just the chosen leftover's 100.
    EXPECT_EQ(UninstallLists::totalBytes(nullptr, leftovers, {"/h/.local/share/Tool"}), 100);
    const App unmeasured = app("Tool");
    EXPECT_EQ(UninstallLists::totalBytes(&unmeasured, leftovers, {}), 0);
}

TEST(UninstallLists, TheRetryOfferNamesEachAppOnceInCodePointOrder) {
    // "zoom" fails twice but is named once. In code points "Z" comes before "z" and Cyrillic after
    // both, which gives "Zed, zoom, Яндекс".
    const std::vector<Failure> failures{{"/a", "", Kind::permission, "Яндекс"},
                                        {"/b", "", Kind::other, "zoom"},
                                        {"/c", "", Kind::permission, "Zed"},
                                        {"/d", "", Kind::protected_, "zoom"}};
    EXPECT_EQ(UninstallLists::appNames(failures), "Zed, zoom, Яндекс");
    // The flag only changes the wording: false says the files stayed and can be removed again,
    // true says access is there now and points to the retry button.
    EXPECT_EQ(UninstallMessages::retryOffer(failures, false, AppLanguage::ru),
              "Удаление «Zed, zoom, Яндекс» не завершилось: файлы ниже остались. Их можно удалить снова.");
    EXPECT_EQ(UninstallMessages::retryOffer(failures, true, AppLanguage::ru),
              "Удаление «Zed, zoom, Яндекс» не завершилось, а доступ к оставшимся файлам теперь есть. Нажмите "
              "«Повторить».");
    // kept() drops `gone` and `refused` and passes `other` on, so only "/c" of the three is left.
    // The size is asserted first because the next line indexes element 0.
    const std::vector<Failure> mixed{{"/a", "", Kind::gone, "A"}, {"/b", "", Kind::refused, "B"}, {"/c", "x", Kind::other, "C"}};
    ASSERT_EQ(UninstallLists::kept(mixed).size(), 1u);
    EXPECT_EQ(UninstallLists::kept(mixed)[0].path, "/c");
}

TEST(UninstallMessages, TheOutcomeOfARemovalFollowsWhatTheEngineDid) {
    const std::string path = "/opt/tool";
    // `bytes` is fixed at 3 * 1048576, so each message that mentions space says 3 МБ whatever the
    // lists hold.
    const auto result = [&](Strings trashed, Strings deleted, Strings errors = {}) {
        Uninstall::Result r;
        r.trashed = std::move(trashed);
        r.deleted = std::move(deleted);
        r.bytes = 3 * 1048576;
        r.errors = std::move(errors);
        return r;
    };
    struct Case {
        Uninstall::Result result;
        bool deleteNow;
        std::size_t kept;
        std::string message;
    };
    // The app's own path is left out of the file counts: three trashed paths including `path` read
    // as 2 files. With `deleteNow`, paths trashed but not deleted are reported as still in the
    // Trash; in the second case that is 3 - 1 = 2. When `path` is not in `trashed`, the removal
    // counts as failed even if "/a" went, and only the error that starts with the app's path is
    // shown. With no error at all, the text ends after the colon.
    const Case cases[] = {
        {result({path, "/a", "/b"}, {path, "/a", "/b"}), true, 0, "«Tool» удалена вместе с файлами: 2. Освобождено 3 МБ."},
        {result({path, "/a", "/b"}, {path}), true, 0,
         "«Tool» удалена вместе с файлами: 2. Освобождено 3 МБ. Не удалось удалить сразу, лежат в Корзине: 2."},
        {result({path, "/a"}, {"/a"}), true, 0,
         "«Tool» в Корзине: удалить её сразу нельзя, она принадлежит системе. Место (3 МБ) освободится, когда "
         "очистите Корзину."},
        {result({path, "/a"}, {}), false, 2,
         "«Tool» в Корзине вместе с файлами: 1. Место (3 МБ) освободится, когда очистите Корзину. Не удалось удалить: "
         "2 — ниже, что и почему."},
        {result({}, {}, {"/opt/tool: Tool is running; quit it first"}), false, 0,
         "«Tool» не закрылась. Отметьте «Закрыть принудительно» и попробуйте снова."},
        {result({"/a"}, {}, {"/opt/tool: Permission denied", "/b: gone"}), false, 1,
         "Не удалено: /opt/tool: Permission denied"},
        {result({}, {}), false, 0, "Не удалено: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UninstallMessages::afterUninstall("Tool", path, c.result, c.deleteNow, c.kept, AppLanguage::ru), c.message);
    // The third argument is how many files still fail. At 0 the message gives the count and the
    // size freed; otherwise it gives both counts and no size.
    EXPECT_EQ(UninstallMessages::afterRetry(3, 5 * 1048576, 0, AppLanguage::ru), "Остатки удалены: 3, 5 МБ.");
    EXPECT_EQ(UninstallMessages::afterRetry(1, 0, 2, AppLanguage::ru), "Удалено: 1. Всё ещё не удаётся: 2.");
    EXPECT_EQ(UninstallMessages::notQuit("Tool", false, AppLanguage::en), "“Tool” did not quit. Press “Force”.");
    // The Hebrew text starts with U+200F, the right-to-left mark, because the first letters after
    // it are the Latin app name and could otherwise turn the line left to right.
    EXPECT_EQ(UninstallMessages::notQuit("Tool", true, AppLanguage::he), "\u200F„Tool” לא נסגרה גם בכוח.");
}

TEST(UninstallTexts, LastOpenedReadsAsHowLongAgoInEachLanguage) {
    // A fixed moment instead of the real clock, so the results do not depend on when the test
    // runs.
    const Date now = Clock::fromSecondsSince1970(1.8e9);
    const auto ago = [&](double days) { return Clock::fromSecondsSince1970(1.8e9 - days * 86400); };
    struct Case {
        double days;
        AppLanguage language;
        std::string text;
    };
    // The Russian cases cover the three plural forms: 3 дня, 11 дней, 21 день. 11 ends in 1 yet
    // does not take the form of 21. Partial units are dropped: 1.5 days is yesterday, 65 days are
    // 2 months and 800 days are 2 years.
    const Case cases[] = {{0.2, AppLanguage::ru, "сегодня"},     {1.5, AppLanguage::ru, "вчера"},
                          {3, AppLanguage::ru, "3 дня назад"},   {11, AppLanguage::ru, "11 дней назад"},
                          {21, AppLanguage::ru, "21 день назад"}, {65, AppLanguage::ru, "2 месяца назад"},
                          {800, AppLanguage::ru, "2 года назад"}, {1.5, AppLanguage::en, "yesterday"},
                          {5, AppLanguage::en, "5 days ago"},     {400, AppLanguage::en, "1 year ago"}};
    for (const Case& c : cases) EXPECT_EQ(UninstallTexts::relativeDate(ago(c.days), now, c.language), c.text) << c.days;
}

}  // namespace
}  // namespace uninstallListsTest
