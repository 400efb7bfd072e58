/*
 * Fixes the stored JSON form of cleanup items and results, the agreement between the id lists and
 * the catalogue, and the path rules that guard a removal. The record tests compare whole JSON
 * strings and then decode them again, so a renamed key or removal word shows up at once. The path
 * tests share a fixture with a real home folder, a link inside it and a link to it, and each sets
 * HOME before asking.
 */
#include "TestFolder.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Disk/CleanupCatalogue.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace cleanupRecordsTest {
namespace {

namespace fs = std::filesystem;

// Leaves bytes, skipped, skippedRu and command unset, which makes it the smallest item the tests
// store.
Cleanup::Item bareItem() {
    Cleanup::Item item;
    item.id = "npm-cache";
    item.title = "npm cache";
    item.titleRu = "Кэш npm";
    item.paths = {"/home/u/.npm/_cacache"};
    item.removal = Cleanup::Removal::contents;
    item.after = "packages are downloaded again on install";
    item.afterRu = "пакеты скачаются при установке";
    item.recommended = true;
    return item;
}

TEST(CleanupRecords, AnItemLeavesOutItsAbsentFieldsAndReadsBackTheSame) {
    const Cleanup::Item item = bareItem();
    const std::string text = *Json::toJson(item, Json::Form::store);
    // Keys come out in alphabetical order, slashes are escaped and Cyrillic stays as plain UTF-8.
    // The four unset fields have no key at all, not even a null.
    EXPECT_EQ(text,
              R"({"after":"packages are downloaded again on install","afterRu":"пакеты скачаются при установке",)"
              R"("id":"npm-cache","paths":["\/home\/u\/.npm\/_cacache"],"recommended":true,"removal":"contents",)"
              R"("title":"npm cache","titleRu":"Кэш npm"})");
    EXPECT_EQ(Json::fromJson<Cleanup::Item>(text, Json::Form::store), item);

    // With the optional fields filled, the round trip must bring each of them back; 31457280 is 30
    // MiB.
    Cleanup::Item full = item;
    full.bytes = 31457280;
    full.skipped = "npm is running";
    full.skippedRu = "сейчас работает npm";
    full.removal = Cleanup::Removal::admin;
    full.command = "sudo rm -rf x";
    EXPECT_EQ(Json::fromJson<Cleanup::Item>(*Json::toJson(full, Json::Form::store), Json::Form::store), full);
}

TEST(CleanupRecords, OnlyTheFiveRemovalWordsDecode) {
    std::string text = *Json::toJson(bareItem(), Json::Form::store);
    for (const char* word : {"contents", "delete", "trash", "command", "admin"}) {
        std::string changed = text;
        // The length 10 is the eight letters of contents and its two quotes. Searching with the
        // quotes keeps the match on the value of removal.
        changed.replace(changed.find("\"contents\""), 10, std::string("\"") + word + "\"");
        auto item = Json::fromJson<Cleanup::Item>(changed, Json::Form::store);
        ASSERT_TRUE(item) << word;
        EXPECT_EQ(Cleanup::rawValue(item->removal), word);
    }
    // An unknown word makes the whole item fail to decode; it is not replaced by a default.
    text.replace(text.find("\"contents\""), 10, "\"move\"");
    EXPECT_FALSE(Json::fromJson<Cleanup::Item>(text, Json::Form::store));
}

TEST(CleanupRecords, AResultHasAllItsKeys) {
    // Filled by position, so the order of the fields in Result matters: cleaned ids, skipped ids
    // with their reasons, freed bytes, errors, paths left alone.
    Cleanup::Result result{{"npm-cache"}, {{"foo", "nothing to clean"}}, 1024, {"/x: Permission denied"}, {"/x/mnt"}};
    const std::string text = *Json::toJson(result, Json::Form::store);
    EXPECT_EQ(text, R"({"cleaned":["npm-cache"],"errors":["\/x: Permission denied"],"freedBytes":1024,)"
                    R"("leftAlone":["\/x\/mnt"],"skipped":{"foo":"nothing to clean"}})");
    EXPECT_EQ(Json::fromJson<Cleanup::Result>(text, Json::Form::store), result);
    // The keys errors and leftAlone are absent, and they are not taken as empty lists.
    EXPECT_FALSE(Json::fromJson<Cleanup::Result>(R"({"cleaned":[],"skipped":{},"freedBytes":0})", Json::Form::store));
}

TEST(CleanupRecords, TheIdListsAndTheCatalogueAgree) {
    // Adding or dropping an id means changing these counts as well.
    ASSERT_EQ(Cleanup::fixedIDs().size(), 11u);
    ASSERT_EQ(Cleanup::dynamicIDs().size(), 13u);
    for (std::size_t i = 0; i < Cleanup::targets().size(); ++i) {
        // Targets and fixed ids are paired by index, so a new catalogue target needs its id at the
        // same place in the id list.
        EXPECT_EQ(Cleanup::targets()[i].id, Cleanup::fixedIDs()[i]);
        EXPECT_EQ(Cleanup::targets()[i].removal, Cleanup::Removal::contents);
    }
    for (const std::string& id : Cleanup::dynamicIDs()) {
        // The folders of a dynamic id are found at run time, so its target lists none.
        EXPECT_TRUE(Cleanup::finderTarget(id).folders.empty()) << id;
        EXPECT_TRUE(Cleanup::isKnownID(id));
    }
    EXPECT_TRUE(Cleanup::isKnownID("npm-cache"));
    EXPECT_FALSE(Cleanup::isKnownID("npm"));
    EXPECT_FALSE(Cleanup::isKnownID(""));
}

// Lays out a home folder with one link that leads out of it, and beside it a link that leads to
// it. HOME is left to each test, because one of them has to name the home folder through that
// second link.
class CleanupPaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(real / "Library/Caches/Homebrew");
        fs::create_directories(real / "Documents");
        // Begins with the same letters as Documents, to show that protection compares whole folder
        // names.
        fs::create_directories(real / "Documents-old");
        fs::create_directories(folder / "elsewhere");
        fs::create_symlink(folder / "elsewhere", real / "linked");
        fs::create_symlink(real, folder / "home-link");
    }
    TestFolder folder;
    fs::path real = folder / "home";
};

TEST_F(CleanupPaths, OnlyPathsInsideHomeReachedWithoutALinkAreSafe) {
    const std::string home = real.string();
    ::setenv("HOME", home.c_str(), 1);
    struct Case {
        std::string path;
        bool safe;
    };
    // The target need not exist, as not-yet-made shows. A single-letter name directly in the home
    // folder is refused while ab passes, and home + "//a/" is refused like home + "/a". The path
    // through home-link would end up in the home folder again, yet it is refused, because its dots
    // leave home and it passes a link.
    const Case cases[] = {
        {home + "/Library/Caches/Homebrew", true},
        {"~/Library/Caches/Homebrew", true},
        {home + "/Library/Caches/not-yet-made", true},
        {home + "/ab", true},
        {home, false},
        {home + "/", false},
        {home + "/a", false},
        {home + "//a/", false},
        {"/etc/passwd", false},
        {home + "/linked", false},
        {home + "/linked/x", false},
        {home + "/Library/../../home-link/Library", false},
        {home + "/../elsewhere", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Cleanup::isSafe(c.path), c.safe) << c.path;
}

// The home folder itself reached through a link: every path is taken with the resolved
// home, so the caches inside stay safe and the link is never part of a path.
TEST_F(CleanupPaths, AHomeGivenThroughALinkIsResolved) {
    const std::string linked = (folder / "home-link").string();
    ::setenv("HOME", linked.c_str(), 1);
    EXPECT_EQ(Cleanup::home(), fs::canonical(real).string());
    EXPECT_EQ(Cleanup::expandHome("~/Library/Caches/Homebrew"), fs::canonical(real).string() + "/Library/Caches/Homebrew");
    EXPECT_TRUE(Cleanup::isSafe("~/Library/Caches/Homebrew"));
    EXPECT_TRUE(Cleanup::isSafe(Cleanup::expandHome("~/Library/Caches/Homebrew")));
    // The same folder as above, but spelled through the link, so it is refused.
    EXPECT_FALSE(Cleanup::isSafe(linked + "/Library/Caches/Homebrew"));
}

TEST_F(CleanupPaths, TheUserFoldersAndWhatIsBelowThemAreProtected) {
    const std::string home = real.string();
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_TRUE(Cleanup::isProtected(home + "/Documents"));
    EXPECT_TRUE(Cleanup::isProtected(home + "/Documents/GitHub"));
    // The fixture makes no Downloads folder; the path alone decides.
    EXPECT_TRUE(Cleanup::isProtected(home + "/Downloads/x.dmg"));
    EXPECT_FALSE(Cleanup::isProtected(home + "/Documents-old"));
    EXPECT_FALSE(Cleanup::isProtected(home + "/Code"));
}

}  // namespace
}  // namespace cleanupRecordsTest
