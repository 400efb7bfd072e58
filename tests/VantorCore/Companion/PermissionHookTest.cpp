/*
 * Checks a JSON settings file into which one hook command is added, replaced or taken out while
 * the rest of the file stays as it was. The tests write a starting file with put, call set with a
 * program path or with nullopt for removal, and compare the file read back with an expected JSON
 * value. The state call is checked along the way: on for the same program, elsewhere for another
 * one, off when no usable entry is found. Two side files matter too, the copy at copyURL and a
 * second backup, and both must be absent when there was nothing to edit or the edit was refused.
 */
#include "VantorCore/Companion/PermissionHook.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace permissionHookTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using PermissionHook::State;

// The install test compares what set writes with this exact shape, so the type and the timeout of
// 5 are part of what set must produce.
json entry(const std::string& command) { return {{"type", "command"}, {"command", command}, {"timeout", 5}}; }
json group(std::vector<json> entries) { return {{"hooks", entries}}; }

// A file that cannot be read becomes JSON null, so the comparison fails with a readable message.
// Text that is not JSON still throws.
json readBack(const fs::path& file) { return json::parse(Files::read(file).value_or("null")); }

// ASSERT_TRUE returns from this helper alone and not from the calling test, and it compiles here
// because the function returns void.
void put(const fs::path& file, const json& value) { ASSERT_TRUE(Files::writeAtomically(file, value.dump())); }

TEST(PermissionHook, CommandQuotesThePathForTheShell) {
    EXPECT_EQ(PermissionHook::command("/opt/Lintra/bin/lintra"), "'/opt/Lintra/bin/lintra' --permission-hook");
    // A single-quoted shell word has no escape, so the quote in the name closes the word, adds \'
    // and opens it again: o'brien becomes o'\''brien inside the outer quotes.
    EXPECT_EQ(PermissionHook::command("/home/o'brien/x"), R"('/home/o'\''brien/x' --permission-hook)");
    EXPECT_EQ(PermissionHook::copyURL("/h/.claude/settings.json"), "/h/.claude/settings.json.before-lintra");
}

TEST(PermissionHook, InstallKeepsOtherHooksAndReplacesItsOwnGroups) {
    TestFolder folder;
    const fs::path file = folder / "settings.json";
    const json other = group({entry("/usr/bin/notify")});
    // One of its own entries beside a foreign one. The group counts as its own and is replaced
    // whole, so the audit entry is absent from the expected list below.
    const json mixed = group({entry("/old/lintra --permission-hook"), entry("/usr/bin/audit")});
    const json original = {{"model", "opus"},
                           {"hooks",
                            {{"PreToolUse", json::array({group({entry("tavvan hook pre")})})},
                             {"PermissionRequest", json::array({other, mixed})}}}};
    put(file, original);
    // The stored command lacks the quotes that command() puts around the path, so it is recognised
    // as a permission hook but does not count as on for the same path.
    EXPECT_EQ(PermissionHook::state("/old/lintra", file), State::elsewhere) << "unquoted hand-written entry";

    ASSERT_TRUE(PermissionHook::set("/a/it's", file));
    EXPECT_EQ(PermissionHook::state("/a/it's", file), State::on);
    // A second install must replace the first group. If it were merely added, the list read back
    // below would hold three groups instead of two.
    ASSERT_TRUE(PermissionHook::set("/b/lintra", file));
    EXPECT_EQ(PermissionHook::state("/b/lintra", file), State::on);
    EXPECT_EQ(PermissionHook::state("/a/it's", file), State::elsewhere);

    // Starting from the original makes the comparison cover the model key and the PreToolUse
    // groups as well.
    json expected = original;
    expected["hooks"]["PermissionRequest"] =
        json::array({other, group({entry(PermissionHook::command("/b/lintra"))})});
    EXPECT_EQ(readBack(file), expected);
    // Two edits have run by now. A copy renewed at the second one would hold the first installed
    // command and fail here.
    EXPECT_EQ(readBack(PermissionHook::copyURL(file)), original) << "the copy holds the settings before the first edit";
    EXPECT_EQ(fs::status(PermissionHook::copyURL(file)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(PermissionHook::set(std::nullopt, file));
    expected["hooks"]["PermissionRequest"] = json::array({other});
    EXPECT_EQ(readBack(file), expected);
}

TEST(PermissionHook, RemovingTheLastHookDropsEmptyKeys) {
    TestFolder folder;
    const fs::path file = folder / "settings.json";
    // With its one group removed the list is empty, so PermissionRequest goes, then the hooks
    // object that held nothing else.
    put(file, {{"hooks", {{"PermissionRequest", json::array({group({entry("'/x' --permission-hook")})})}}},
               {"theme", "dark"}});
    EXPECT_EQ(PermissionHook::state("/x", file), State::on);
    ASSERT_TRUE(PermissionHook::set(std::nullopt, file));
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(readBack(file), (json{{"theme", "dark"}}));
    EXPECT_EQ(PermissionHook::state("/x", file), State::off);

    // There is no entry to remove here, yet the empty list and its parent key are still cleared
    // away.
    put(file, {{"hooks", {{"PermissionRequest", json::array()}}}, {"theme", "dark"}});
    ASSERT_TRUE(PermissionHook::set(std::nullopt, file));
    EXPECT_EQ(readBack(file), (json{{"theme", "dark"}}));
    EXPECT_TRUE(fs::exists(file.string() + ".bak-tavvan"));
}

TEST(PermissionHook, OddShapesAndMissingFiles) {
    TestFolder folder;
    const fs::path file = folder / "settings.json";
    // A hooks value of the wrong type reads as no hook, and installing puts an object in its
    // place.
    put(file, {{"hooks", "text"}});
    EXPECT_EQ(PermissionHook::state("/x", file), State::off);
    ASSERT_TRUE(PermissionHook::set("/x", file));
    EXPECT_EQ(readBack(file)["hooks"]["PermissionRequest"].size(), 1u);

    // The first group alone would read as on for /x; the number 3 next to it makes the whole list
    // unusable.
    json odd = {{"hooks", {{"PermissionRequest", json::array({group({entry("'/x' --permission-hook")}), 3})}}}};
    put(file, odd);
    EXPECT_EQ(PermissionHook::state("/x", file), State::off) << "an array with a non-object counts as none";

    // Neither parent folder exists, so set has to create them even when it is asked to remove.
    const fs::path fresh = folder / "new" / ".claude" / "settings.json";
    ASSERT_TRUE(PermissionHook::set(std::nullopt, fresh));
    // An absent file would read back as null, so this also proves that an empty object was
    // written.
    EXPECT_EQ(readBack(fresh), json::object());
    EXPECT_FALSE(fs::exists(PermissionHook::copyURL(fresh)));
    EXPECT_FALSE(fs::exists(fresh.string() + ".bak-tavvan"));
}

TEST(PermissionHook, SettingsThatAreNotAnObjectAreLeftAlone) {
    TestFolder folder;
    const fs::path file = folder / "settings.json";
    // The first text does not parse; the second is valid JSON, but its root is an array.
    for (std::string text : {"{not json", "[1,2]"}) {
        ASSERT_TRUE(Files::writeAtomically(file, text));
        EXPECT_FALSE(PermissionHook::set("/x", file)) << text;
        EXPECT_EQ(Files::read(file), text);
        EXPECT_FALSE(fs::exists(PermissionHook::copyURL(file)));
        EXPECT_FALSE(fs::exists(file.string() + ".bak-tavvan"));
        EXPECT_EQ(PermissionHook::state("/x", file), State::off);
    }
    // The file has to go first, since create_directory cannot replace it.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(PermissionHook::set("/x", file)) << "a folder in the settings' place";
}

}  // namespace
}  // namespace permissionHookTest
