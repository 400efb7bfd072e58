/*
 * Checks the records of a disk scan: their JSON form in the store, the order of safety levels, a
 * few computed values, and how a folder under scan is trimmed into a finished node. The JSON tests
 * cover both directions, since stored reports are read back later, and a wrong or missing member
 * has to reject the record instead of giving a half-filled one. The small helpers at the top parse
 * an action, catch its error text and build a child node.
 */
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Disk/DiskWalker.hpp"

#include <gtest/gtest.h>

namespace diskRecordsTest {

namespace {

// Gives nullopt when the text doesn't parse, which suits the tests that only ask whether it does.
std::optional<DiskUsage::Action> action(const std::string& json) {
    return Json::fromJson<DiskUsage::Action>(json, Json::Form::store);
}

// Returns an empty string when parsing succeeds, so a text that is wrongly accepted fails the
// comparison.
std::string errorOf(const std::string& json) {
    try {
        Json::fromJsonOrThrow<DiskUsage::Action>(json, Json::Form::store);
    } catch (const Json::JsonError& e) {
        return e.what();
    }
    return "";
}

// The path doubles as the name; the node has one file, no children and no recent bytes, so only
// size and lock vary.
DiskUsage::Node folder(std::string path, std::int64_t bytes, std::optional<DiskUsage::Lock> lock = std::nullopt) {
    return DiskUsage::Node{path, path, bytes, 1, {}, lock, true, 0};
}

}  // namespace

TEST(DiskRecords, ActionTakesExactlyOneCaseKey) {
    using DiskUsage::Action;
    // An unknown key beside the case key is ignored; only known case keys are counted.
    EXPECT_EQ(action(R"({"cleanup":{},"other":1})"), Action::cleanup());
    EXPECT_EQ(action(R"({"reveal":{"_0":"/a","x":2}})"), Action::reveal("/a"));
    EXPECT_EQ(action(R"({"none":{"ignored":true}})"), Action::none());
    // A case with a payload needs its _0 member, and the value of a case must be an object, so the
    // array below is refused too.
    EXPECT_FALSE(action(R"({"reveal":{}})"));
    EXPECT_FALSE(action(R"({"cleanup":[]})"));
    // Two known keys and none at all give the same message.
    EXPECT_EQ(errorOf(R"({"cleanup":{},"none":{}})"), "Invalid number of keys found, expected one.");
    EXPECT_EQ(errorOf(R"({})"), "Invalid number of keys found, expected one.");

    for (const Action& a : {Action::cleanup(), Action::uninstall("/opt/x"), Action::reveal("/r"),
                            Action::settings("x-apple.systempreferences:com.apple.settings.Storage"), Action::none()}) {
        // Every case has to survive being written and read again unchanged.
        EXPECT_EQ(action(*Json::toJson(a, Json::Form::store)), a);
    }
    EXPECT_EQ(*Json::toJson(Action::uninstall("a"), Json::Form::store), R"({"uninstall":{"_0":"a"}})");
    EXPECT_EQ(*Json::toJson(Action::none(), Json::Form::store), R"({"none":{}})");
}

TEST(DiskRecords, RequiredAndOptionalMembers) {
    // The closing brace is left off so that each check can append its own members.
    const std::string node = R"({"name":"a","path":"/a","bytes":1,"files":1,"children":[],"isFolder":true,"recentBytes":0)";
    auto n = Json::fromJson<DiskUsage::Node>(node + "}", Json::Form::store);
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->lock);
    EXPECT_EQ(Json::fromJson<DiskUsage::Node>(node + R"(,"lock":"privacy"})", Json::Form::store)->lock,
              DiskUsage::Lock::privacy);
    // Lock names are case-sensitive, and an unknown one rejects the whole node instead of leaving
    // the lock empty.
    EXPECT_FALSE(Json::fromJson<DiskUsage::Node>(node + R"(,"lock":"Privacy"})", Json::Form::store));

    DiskUsage::Report report;
    report.root = *n;
    const std::string full = *Json::toJson(report, Json::Form::store);
    EXPECT_TRUE(Json::fromJson<DiskUsage::Report>(full, Json::Form::store));
    // An unset optional member is left out of the text, not written as null.
    EXPECT_EQ(full.find("recentSince"), std::string::npos);
    // These two are required even when empty: taking either out makes the whole report unreadable.
    for (const char* key : {"\"accessKey\":\"\"", "\"recent\":[]"}) {
        std::string without = full;
        const std::size_t at = without.find(key);
        ASSERT_NE(at, std::string::npos);
        // The comma has to go as well, or the text would be broken JSON and fail for the wrong
        // reason.
        without.erase(at, std::string(key).size() + 1);  // with its comma
        EXPECT_FALSE(Json::fromJson<DiskUsage::Report>(without, Json::Form::store)) << key;
    }
}

TEST(DiskRecords, SafetyOrderLabelsAndVolumeUse) {
    using DiskUsage::Safety;
    // The order lets callers compare levels directly: the more caution a level asks for, the
    // greater it is.
    EXPECT_TRUE(Safety::keep > Safety::review && Safety::review > Safety::safe);
    EXPECT_EQ(DiskUsage::safetyFrom("review"), Safety::review);
    EXPECT_FALSE(DiskUsage::safetyFrom("Review"));

    DiskUsage::Kind kind;
    // Case matters here: Cache and cache give opposite answers.
    for (const auto& [what, names] : std::vector<std::pair<std::string, bool>>{
             {"Cache", false}, {"cache", true}, {"Xcode build data", true}, {"Virtual machine disk", false}}) {
        kind.what = what;
        EXPECT_EQ(kind.namesItself(), names) << what;
    }

    DiskUsage::Volume v;
    v.totalBytes = 10;
    v.freeBytes = 11;
    // More free than total would give -1; the result stops at 0.
    EXPECT_EQ(v.usedBytes(), 0);
    v.freeBytes = 4;
    EXPECT_EQ(v.usedBytes(), 6);

    DiskUsage::Progress progress;
    // Cancelling twice is allowed and leaves the progress cancelled.
    progress.cancel();
    progress.cancel();
    EXPECT_TRUE(progress.cancelled());
}

TEST(DiskRecords, AFrameKeepsTheLargest300OfAtLeastOneMiB) {
    constexpr std::int64_t MiB = 1'048'576;
    DiskUsage::Walker::Frame frame{"/f", "f", 5, 1, 0, {}};
    // All 301 children have the same size, so the limit alone decides which one is dropped.
    for (int i = 0; i < 301; ++i) frame.children.push_back(folder("/f/" + std::to_string(i), 2 * MiB));
    // node is called on a moved frame, which gives up its contents; the frame must not be used
    // afterwards.
    DiskUsage::Node n = std::move(frame).node();
    ASSERT_EQ(n.children.size(), 300u);
    EXPECT_EQ(n.children.front().path, "/f/0");
    // Equal sizes keep the order in which they were added, so the last one, /f/300, is the one
    // cut.
    EXPECT_EQ(n.children.back().path, "/f/299");

    // a is 512 bytes short of a MiB and is dropped, b has exactly one MiB and stays. p has no
    // bytes at all but is kept for its lock, so a folder that couldn't be read doesn't vanish from
    // the result.
    DiskUsage::Walker::Frame small{"/g", "g", 3 * MiB, 3, 0, {folder("/g/a", MiB - 512), folder("/g/b", MiB),
                                                            folder("/g/p", 0, DiskUsage::Lock::privacy),
                                                            folder("/g/c", 2 * MiB)}};
    n = std::move(small).node();
    ASSERT_EQ(n.children.size(), 3u);
    // Largest first: c with 2 MiB, b with 1 MiB, then the locked p with 0.
    EXPECT_EQ(n.children[0].path, "/g/c");
    EXPECT_EQ(n.children[1].path, "/g/b");
    EXPECT_EQ(n.children[2].path, "/g/p");
    // The node reports the 3 MiB the frame was given; dropping a takes nothing off it.
    EXPECT_EQ(n.bytes, 3 * MiB);
}

}  // namespace diskRecordsTest
