/*
 * Checks the answers built for the owner's tools: disk report, cleanup items, uninstall, the
 * action log and the move preview. Each test fills plain records, passes them to one builder and
 * compares the JSON text or single keys of the resulting Table. The disk report and the move
 * preview also read files, so those tests write into a temporary folder before they call the
 * builder. Larger answers are compared with golden fixture files, while limits and missing values
 * are spelled out in the tests.
 */
#include "VantorCore/Compact/CompactOwnerTools.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Store/Documents.hpp"

#include "CompactFixtures.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

using namespace Compact;

namespace compactOwnerToolsTest {
namespace {

constexpr std::int64_t GiB = 1073741824, MiB = 1048576;

// Dereferenced unchecked, so only text that surely parses may be passed.
Date iso(const char* text) { return *IsoDate::parse(text); }

// Kinds by a word of the path, as the kind table would tell them.
DiskUsage::Kind kindOf(const std::string& path) {
    // Both texts of each pair get the same string, so these tests cannot tell which of the two an
    // answer takes.
    auto made = [](DiskUsage::Safety safety, const char* what, const char* how) {
        return DiskUsage::Kind{safety, what, what, how, how, DiskUsage::Action::none()};
    };
    // The first match wins: a path holding both .cache and Videos counts as safe.
    if (path.find(".cache") != std::string::npos) return made(DiskUsage::Safety::safe, "Cache", "Remove it; it builds again.");
    if (path.find("Videos") != std::string::npos) return made(DiskUsage::Safety::review, "Your files", "Only you decide.");
    return made(DiskUsage::Safety::keep, "Settings and system data of your account", "Leave it.");
}

// No asking agent and a fixed time, so an answer does not change with the day the tests run.
Surroundings in(const TestFolder& store) { return Surroundings{std::nullopt, store.path(), iso("2026-12-16T03:00:00Z")}; }

// The path doubles as the name. The size is taken as given and not summed from the children, so a
// test can put a folder one byte below a limit without making its parent add up.
DiskUsage::Node folder(std::string path, std::int64_t bytes, std::vector<DiskUsage::Node> children = {},
                       std::optional<DiskUsage::Lock> lock = std::nullopt) {
    return DiskUsage::Node{path, path, bytes, 1, std::move(children), lock, true, 0};
}

// The paths of the tree's entries, depth first, with their levels as indentation.
std::string outline(const Table& entry, int level = 0) {
    std::string out = std::string(static_cast<std::size_t>(level) * 2, ' ') + entry.at("path").text() + "\n";
    // An entry without a children key is a leaf and ends the recursion; two blanks per level make
    // the depth visible in the expected text.
    if (auto it = entry.find("children"); it != entry.end()) {
        for (const Value& child : it->second.list()) out += outline(child.table(), level + 1);
    }
    return out;
}

std::string tree(const DiskUsage::Node& root, int depth) {
    TestFolder store;
    DiskUsage::Report report;
    report.root = root;
    // The Table from diskReport is a temporary that lives until the end of this statement. outline
    // returns its own string, so nothing points into the Table afterwards.
    return outline(diskReport(report, depth, kindOf, in(store))["scanned"].table());
}

}  // namespace

TEST(CompactDiskReport, GoldenAnswerOfAScannedHome) {
    TestFolder store;
    // diskReport is handed only the store folder, so the history has to be on disk before the
    // call. The point lies seven days and three hours before the time set by in().
    writeJSON(std::vector<DiskHistory::FreePoint>{{iso("2026-12-09T00:00:00Z"), "/", 130 * GiB}},
              DiskHistory::freeFile(store.path()));
    const auto report = CompactFixtures::record<DiskUsage::Report>("disk-report.json");
    EXPECT_EQ(json(diskReport(report, 2, kindOf, in(store)), true), CompactFixtures::text("disk-report-2.pretty.json"));
}

TEST(CompactDiskReport, SizeFloorAndDepth) {
    // Below 20,000 MiB the floor is 100 MiB; from there half a percent of the root.
    const auto small = folder("/r", 19 * GiB, {folder("/r/a", 100 * MiB), folder("/r/b", 100 * MiB - 1)});
    // 19 GiB is 19,456 MiB, of which half a percent is about 97 MiB. /r/b would pass that share,
    // so its absence shows that the fixed floor of 100 MiB holds here.
    EXPECT_EQ(tree(small, 1), "/r\n  /r/a\n");
    // The root is exactly 20,000 MiB, where both rules give the same floor: 104,857,600 bytes. A
    // folder of just that size is listed, one byte less is not.
    const auto edge = folder("/r", 20'971'520'000, {folder("/r/a", 104'857'600), folder("/r/b", 104'857'599)});
    EXPECT_EQ(tree(edge, 1), "/r\n  /r/a\n");
    // Half a percent of 1000 GiB is 5 GiB, far above the fixed floor.
    const auto huge = folder("/r", 1000 * GiB, {folder("/r/a", 5 * GiB), folder("/r/b", 5 * GiB - 1)});
    EXPECT_EQ(tree(huge, 1), "/r\n  /r/a\n");

    // Depth 0 lists the root alone; depth 1 the root's children without theirs.
    const auto deep = folder("/r", GiB, {folder("/r/a", GiB, {folder("/r/a/b", GiB)})});
    EXPECT_EQ(tree(deep, 0), "/r\n");
    EXPECT_EQ(tree(deep, 1), "/r\n  /r/a\n");
    // A depth beyond the tree is no error; the listing ends at the last folder.
    EXPECT_EQ(tree(deep, 5), "/r\n  /r/a\n    /r/a/b\n");

    // A folder that was not counted is listed whatever its size at the top level only.
    const auto locked = folder("/r", GiB,
                               {folder("/r/p", 0, {}, DiskUsage::Lock::privacy),
                                folder("/r/a", GiB, {folder("/r/a/p", 0, {}, DiskUsage::Lock::privacy)})});
    // /r/p and /r/a/p are both locked and have 0 bytes, well under the floor, so only their level
    // decides. /r/p also stays ahead of the larger /r/a, as in the input.
    EXPECT_EQ(tree(locked, 3), "/r\n  /r/p\n  /r/a\n");
}

TEST(CompactDiskReport, CapsEmptyAdviceAndUnmeasuredHistory) {
    TestFolder store;
    DiskUsage::Report report;
    // More space free than the volume has in total: used_gb must stop at 0 rather than show -1.
    report.volume = {"/mnt/x", "x", 10 * GiB, 11 * GiB, 0, false, false, "vfat"};
    for (int i = 0; i < 30; ++i) report.bigFiles.push_back({"/f" + std::to_string(i), GiB, std::nullopt});
    for (int i = 0; i < 30; ++i) report.recent.push_back({"/g" + std::to_string(i), "g", GiB});
    Table t = diskReport(report, 1, kindOf, in(store));
    // The big files are cut to 25, while the list of recent growth keeps its 30 entries.
    EXPECT_EQ(t["largest_files"].list().size(), 25u);
    EXPECT_EQ(t["grew_recently"].list().size(), 30u);
    // The three totals are present as zeros even without any advice, so a reader need not check
    // for the keys.
    EXPECT_EQ(json(t["advice_totals_may_overlap"]), R"({"keep_gb":0,"review_gb":0,"safe_gb":0})");
    EXPECT_EQ(t["grew_recently_basis"],
              Value("files created or changed in the last 7 days (no earlier scan to compare with yet)"));
    EXPECT_EQ(json(t["volume"]), R"({"external":true,"format":"vfat","free_gb":11,"name":"x","path":"/mnt/x",)"
                                 R"("purgeable_gb":0,"startup":false,"total_gb":10,"used_gb":0})");
    // An unknown date stays in the entry as null, whereas the free-space change further down loses
    // its key when there is no history.
    EXPECT_EQ(t["largest_files"].list()[0].table().at("modified"), Value());
    EXPECT_FALSE(t.count("free_change_gb"));
}

TEST(CompactCleanupItem, PathListAndOwnerPassword) {
    // Seven paths: five are listed, then one line of text counts the other two. "paths" still
    // tells the full 7, so the length of path_list (6 here) must not be used as the count.
    Cleanup::Item item{"old-logs", "Old logs", "Старые журналы", {"/a", "/b", "/c", "/d", "/e", "/f", "/g"},
                       std::nullopt, Cleanup::Removal::command, "Nothing is lost.", "Ничего не потеряется.", true,
                       "journald is running", "сейчас работает journald", "sudo x"};
    // The command is set but not shown, since only the admin removal asks the owner for a
    // password. An unmeasured size is written as null.
    EXPECT_EQ(json(cleanupItem(item)),
              R"({"after":"Nothing is lost.","id":"old-logs","path_list":["/a","/b","/c","/d","/e","… 2 more"],)"
              R"("paths":7,"recommended":true,"removal":"command","size_gb":null,"skipped":"journald is running",)"
              R"("title":"Old logs"})");

    // Exactly five paths fit, so no line with a remainder is added. Once skipped is reset its key
    // disappears, while a missing size had kept its key.
    item.paths.resize(5);
    item.bytes = 3 * GiB / 2;
    item.removal = Cleanup::Removal::admin;
    item.skipped.reset();
    EXPECT_EQ(json(cleanupItem(item)),
              R"({"after":"Nothing is lost.","id":"old-logs","needs_owner_password":true,)"
              R"("path_list":["/a","/b","/c","/d","/e"],"paths":5,"recommended":true,"removal":"admin",)"
              R"("size_gb":1.5,"terminal_command_for_owner":"sudo x","title":"Old logs"})");
    item.command.reset();
    item.removal = Cleanup::Removal::delete_;
    // The enumerator needs its underscore because delete is a C++ keyword; the answer must carry
    // the plain word.
    EXPECT_EQ(cleanupItem(item)["removal"], Value("delete"));
    EXPECT_FALSE(cleanupItem(item).count("needs_owner_password"));
}

TEST(CompactUninstall, AppsAndLeftovers) {
    // What is unknown is treated in two ways: last_used and size_gb remain as null, bundle_id and
    // version are left out.
    Uninstall::App app{"Slack", "/opt/Slack", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
    EXPECT_EQ(json(installedApp(app)), R"({"last_used":null,"name":"Slack","path":"/opt/Slack","running":false,"size_gb":null})");
    // 600 MiB is about 0.586 GiB, written as 0.6.
    app = {"Slack", "/opt/Slack", "com.slack", "4.41", 600 * MiB, iso("2026-12-01T10:00:00Z"), true};
    EXPECT_EQ(json(installedApp(app)), R"({"bundle_id":"com.slack","last_used":"2026-12-01T10:00:00Z","name":"Slack",)"
                                       R"("path":"/opt/Slack","running":true,"size_gb":0.6,"version":"4.41"})");

    EXPECT_EQ(json(leftover({"/home/o/.config/Slack", "Application Support", 3 * MiB / 2, false})),
              R"({"folder":"Application Support","path":"/home/o/.config/Slack","preselected":true,"size_mb":1.5})");
    // size_mb is not always a number: with no measured size it holds a sentence, and a reader of
    // the answer has to accept both.
    EXPECT_EQ(json(leftover({"/home/o/.var/app/slack", "Containers", std::nullopt, true})),
              R"({"folder":"Containers","path":"/home/o/.var/app/slack","preselected":false,)"
              R"("size_mb":"sandbox data, not measured"})");
}

TEST(CompactAction, OneLogLine) {
    VantorStore::Action a{iso("2026-12-16T02:54:01Z"), "owner", "quit_app", 900, "Firefox", "from the phone"};
    EXPECT_EQ(json(action(a)), R"({"actor":"owner","detail":"from the phone","kind":"quit_app","name":"Firefox",)"
                               R"("pid":900,"time":"2026-12-16T02:54:01Z"})");
}

TEST(CompactMovePreview, CandidatesDisksAndMovedFolders) {
    TestFolder home;
    // Only the first record's target is created; the folder of the second, under gone, does not
    // exist.
    std::filesystem::create_directories(home / "disk/Caches");
    const std::vector<Relocation::Record> records{
        {"caches", "Caches", "/home/o/.cache", (home / "disk/Caches").string(), "Backup", 5 * GiB,
         iso("2026-12-01T09:30:00Z"), true, false},
        {"vms", "VMs", "/home/o/VMs", (home / "gone/VMs").string(), "Travel", 50 * GiB, iso("2026-12-02T09:30:00Z"),
         false, true},
    };
    // The same path is given to source.recordsFile below; movePreview takes the moved folders from
    // there, not from a callback.
    writeJSON(records, home / "relocations.json");

    MoveSource source;
    source.home = "/home/o";
    source.recordsFile = home / "relocations.json";
    // Starts at 0, so the check for 60 further down also fails if the callback is never called.
    double asked = 0;
    source.candidates = [&](const std::string& h, double timeout) {
        EXPECT_EQ(h, "/home/o");
        asked = timeout;
        return std::vector<Relocation::Candidate>{
            {"npm", "npm cache", "/home/o/.npm", 2 * GiB, true, std::nullopt},
            {"photos", "Photos", "/home/o/Pictures", std::nullopt, false, "Shotwell is running"}};
    };
    // The two disks cover both outcomes: one that can take folders, and one refused with a reason.
    source.disks = [] {
        return std::vector<Relocation::Disk>{{"/media/o/Backup", "Backup", 2000 * GiB, 900 * GiB, "ext4", true, std::nullopt},
                                             {"/media/o/Stick", "Stick", 32 * GiB, GiB, "vfat", false,
                                              "vfat cannot keep links"}};
    };
    EXPECT_EQ(json(movePreview(source), true), CompactFixtures::text("move-preview.pretty.json"));
    EXPECT_EQ(asked, 60);

    // An unreadable records file lists nothing moved; a file with a record short of a key too.
    VantorStore::writeDocumentBytes(source.recordsFile, R"([{"id":"x","title":"X"}])");
    // Callbacks that are not set count as empty lists. The note is still given, so the answer
    // keeps its four keys.
    source.candidates = nullptr;
    source.disks = nullptr;
    EXPECT_EQ(json(movePreview(source)),
              R"({"disks":[],"items":[],"moved":[],"note":"Nothing was moved. Show this to the owner, then ask with )"
              R"(suggest_move; the owner picks the disk and confirms in Tavrin Kelvane."})");
}

}  // namespace compactOwnerToolsTest
