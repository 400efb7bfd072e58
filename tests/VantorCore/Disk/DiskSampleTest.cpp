/*
 * Checks the built-in sample report, then uses the same sample as a ready-made tree for the
 * lookup, size map and graft calls, and a small hand-built tree for the growth rule. The first two
 * tests clear the XDG variables before asking for the report, since the expected paths and kinds
 * assume the default places. Expected lists are compared as whole vectors, so the order of the
 * entries is checked along with their content.
 */
#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Disk/DiskPlaces.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace diskSampleTest {

namespace {

constexpr std::int64_t GiB = 1'073'741'824, MiB = 1'048'576;
// A fixed moment passed to every sample, so that the result does not depend on the day the test
// runs.
const Date now = Clock::fromSecondsSince1970(1'800'000'000);

// Flattens each entry to "safety MiB path what", so one vector comparison covers rating, size,
// place and wording. The division rounds down: sizes are compared in whole MiB only.
std::vector<std::string> lines(const std::vector<DiskUsage::Advice>& advice) {
    std::vector<std::string> out;
    for (const DiskUsage::Advice& a : advice) {
        out.push_back(std::string(DiskUsage::rawValue(a.kind.safety)) + " " + std::to_string(a.bytes / MiB) + " " +
                      a.path + " " + a.kind.what);
    }
    return out;
}

}  // namespace

// The home's XDG folders at their default places, as on most machines.
void defaultPlaces() {
    // The variables are cleared for the whole process and not put back, so whatever runs later in
    // it sees them unset too.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) ::unsetenv(name);
}

// Visits a folder before its children and hands out the node in the tree itself, not a copy. The
// caller below relies on that when it compares addresses to recognise the root.
void eachNode(const DiskUsage::Node& node, const std::function<void(const DiskUsage::Node&)>& visit) {
    visit(node);
    for (const DiskUsage::Node& child : node.children) eachNode(child, visit);
}

TEST(DiskSample, AdviceAndGrowthComeFromTheRules) {
    defaultPlaces();
    const std::string H = "/home/demo";
    const DiskUsage::Report report = DiskUsage::sample(H, now);
    const std::string S = H + "/.local/share";
    const std::vector<std::string> expected{
        "safe 9216 " + H + "/.cache Tool caches",
        "safe 7168 " + H + "/go/pkg/mod Go modules",
        "safe 6144 " + H + "/src/shop/node_modules Build folder of a project",
        "safe 2048 " + H + "/.npm npm cache",
        "safe 400 " + S + "/Trash Trash",
        "review 22528 " + H + "/.android Data of a command-line tool (hidden folder)",
        "review 12288 " + H + "/Videos Your files",
        "review 12288 /opt/resolve App",
        "review 9216 " + H + "/Downloads Downloads",
        "review 6144 /opt/android-studio App",
        "review 3072 " + H + "/.ollama Data of a command-line tool (hidden folder)",
        "review 3072 /opt/blender App",
        "review 900 /opt/zoom App",
        "keep 138240 " + std::string(DiskUsage::systemEntryPath) + " System files, swap, other users and the folders not counted",
        "keep 38912 " + S + "/Steam App data",
        "keep 4096 " + S + "/containers App data",
        "keep 3072 " + S + "/JetBrains App data",
    };
    // Order matters here: safe entries first, then review, then keep, and the largest first within
    // each group.
    EXPECT_EQ(lines(report.advice), expected);

    std::vector<std::string> grew;
    for (const DiskUsage::Change& c : report.recent) grew.push_back(c.path + " " + std::to_string(c.bytes / MiB));
    // Largest growth first. The cache's growth is reported at the folder inside it that grew,
    // huggingface, not at .cache itself.
    EXPECT_EQ(grew, (std::vector<std::string>{H + "/.cache/huggingface 4096", H + "/.android 3072",
                                              H + "/Downloads 2400", H + "/go/pkg/mod 1024", H + "/Videos 600"}));

    // The parts of a scan of the startup volume: what was not counted, the home and /opt.
    ASSERT_EQ(report.root.children.size(), 3u);
    // This entry stands for the used space outside the walked folders, 138240 MiB or 135 GiB, so
    // it is no folder that could be opened or walked.
    EXPECT_EQ(report.root.children[0].path, DiskUsage::systemEntryPath);
    EXPECT_FALSE(report.root.children[0].isFolder);
    EXPECT_EQ(report.root.children[1].path, H);
    EXPECT_EQ(report.root.children[2].path, "/opt");
    EXPECT_EQ(report.bigFiles[0].path, H + "/Videos/Trip 2026.mp4");
    EXPECT_EQ(report.volume.usedBytes(), 298 * GiB);

    // Another home moves the home's part only.
    const DiskUsage::Report other = DiskUsage::sample("/home/x", now);
    EXPECT_EQ(other.root.children[1].path, "/home/x");
    EXPECT_EQ(other.root.children[2].path, "/opt");
    // The same 17 as in the list above: 5 safe, 8 review and 4 keep. The ratings must not depend
    // on the name of the home.
    EXPECT_EQ(other.advice.size(), 17u);
}

// The sample is a Linux machine's: no other system's places or volume, a tree as the
// walker builds it (each folder directly inside the one above), and each folder row's
// kind the one the rules give its place here.
TEST(DiskSample, ShowsOnlyThisSystemsPlaces) {
    defaultPlaces();
    const std::string H = "/home/demo";
    const DiskUsage::Report report = DiskUsage::sample(H, now);

    std::vector<std::string> texts{report.volume.name, report.volume.format, report.root.name};
    eachNode(report.root, [&](const DiskUsage::Node& node) {
        texts.insert(texts.end(), {node.path, node.name});
        // The root is left out of the parent check because its parts are not directly inside it:
        // /home/demo hangs below "/" although its parent folder is /home.
        if (&node == &report.root) return;
        for (const DiskUsage::Node& child : node.children)
            EXPECT_EQ(DiskPlaces::parentOf(child.path), node.path) << child.path;
    });
    for (const DiskUsage::BigFile& file : report.bigFiles) texts.push_back(file.path);
    for (const DiskUsage::Node& node : report.skipped) texts.push_back(node.path);
    for (const DiskUsage::Advice& a : report.advice) texts.insert(texts.end(), {a.path, a.kind.what, a.kind.how});
    for (const DiskUsage::Change& c : report.recent) texts.push_back(c.path);
    for (const std::string& text : texts) {
        // A plain, case-sensitive substring search: the kind "App" passes, as ".app" needs the dot
        // and the small letter.
        for (const char* other : {"/Library", "/Applications", "Macintosh HD", "APFS", ".app", "Xcode", "/Users/"})
            EXPECT_EQ(text.find(other), std::string::npos) << text << " names " << other;
    }
    EXPECT_EQ(report.volume.format, "ext4");
    EXPECT_EQ(report.volume.purgeableBytes, 0);
    EXPECT_TRUE(report.fullDiskAccess);
    EXPECT_TRUE(report.skipped.empty());

    // The rows of the folders tab: the home's folders and the applications in /opt.
    const std::vector<std::pair<std::string, std::string>> rows{
        {H + "/.local", "Settings and system data of your account"},
        {H + "/.android", "Data of a command-line tool (hidden folder)"},
        {H + "/Videos", "Your files"},
        {H + "/.cache", "Tool caches"},
        {H + "/Downloads", "Downloads"},
        {H + "/go", "Your files"},
        {H + "/src", "Your files"},
        {H + "/.ollama", "Data of a command-line tool (hidden folder)"},
        {H + "/.npm", "npm cache"},
        {H + "/.config", "Settings and system data of your account"},
        {H + "/Documents", "Your files"},
        {H + "/Desktop", "Your files"},
        {"/opt/resolve", "App"},
        {"/opt/android-studio", "App"},
        {"/opt/blender", "App"},
        {"/opt/zoom", "App"},
        {"/opt/containerd", "App"},
    };
    std::vector<std::pair<std::string, std::string>> shown;
    // The kind is asked for the row's own path, not for what lies deeper: ~/go is "Your files"
    // here, while its pkg/mod is listed as "Go modules" in the advice.
    for (const DiskUsage::Node* folder : {DiskUsage::find(H, report.root), DiskUsage::find("/opt", report.root)}) {
        ASSERT_NE(folder, nullptr);
        for (const DiskUsage::Node& child : folder->children)
            shown.emplace_back(child.path, DiskUsage::kind(child.path, H).what);
    }
    EXPECT_EQ(shown, rows);
    // The folder this account may not read is counted as not entered.
    EXPECT_EQ(DiskUsage::find("/opt/containerd", report.root)->lock, DiskUsage::Lock::noAccess);
}

TEST(DiskTree, SizeMapFindAndGraft) {
    DiskUsage::Report report = DiskUsage::sample("/h", now);
    // Not const, because graft changes this tree in place. The size map and lookup checks come
    // first, as they expect the sizes before the graft.
    DiskUsage::Node& root = report.root;

    // The second argument is the smallest size to list, and 1000 GiB is above even the root's 298
    // GiB. The third is the depth: with 0 only the root itself remains.
    EXPECT_TRUE(DiskUsage::sizeMap(root, 1000 * GiB, 10).empty());
    EXPECT_EQ(DiskUsage::sizeMap(root, 0, 0).size(), 1u);
    const DiskUsage::Sizes sizes = DiskUsage::sizeMap(root, 52'428'800, 10);
    EXPECT_FALSE(sizes.contains("/opt/containerd"));  // locked
    // The folder lies four levels below the root, well within the depth of 10, and its 7 GiB are
    // the 7168 MiB of the advice.
    EXPECT_EQ(sizes.at("/h/go/pkg/mod"), 7 * GiB);

    EXPECT_EQ(DiskUsage::find("/", root), &root);
    ASSERT_TRUE(DiskUsage::find("/h/.local/share/Trash", root));
    // /h/.local exists and is a prefix of this text, but a lookup has to match whole folder names.
    EXPECT_FALSE(DiskUsage::find("/h/.localX", root));

    // A locked, empty folder scanned again at 5 GiB: every ancestor grows, files stay.
    const std::int64_t files = DiskUsage::find("/opt", root)->files;
    DiskUsage::Node sub{"/opt/containerd", "/opt/containerd", 5 * GiB, 9, {}, std::nullopt, true, 0};
    EXPECT_TRUE(DiskUsage::graft(sub, root));
    // The old node held nothing, so the full 5 GiB are added on the way up: 298 + 5 = 303 for the
    // root and 31 + 5 = 36 for /opt.
    EXPECT_EQ(root.bytes, 303 * GiB);
    EXPECT_EQ(DiskUsage::find("/opt", root)->bytes, 36 * GiB);
    // The grafted node brings 9 files of its own, yet the count of the folder above is left as it
    // was.
    EXPECT_EQ(DiskUsage::find("/opt", root)->files, files);
    EXPECT_FALSE(DiskUsage::find("/opt/containerd", root)->lock);
    const DiskUsage::Node& opt = *DiskUsage::find("/opt", root);
    // The siblings are put in order again after the graft: 5 GiB falls between android-studio with
    // 6 and blender with 3.
    EXPECT_EQ(opt.children[2].path, "/opt/containerd");  // after resolve and android-studio
    // No node in the tree has this path, so there is nothing to replace and graft reports false.
    EXPECT_FALSE(DiskUsage::graft(DiskUsage::Node{"x", "/elsewhere", 1, 1, {}, std::nullopt, true, 0}, root));
}

TEST(DiskGrowth, AgainstOldSizes) {
    constexpr std::int64_t min = 500 * MiB;
    // The path doubles as the name, and each folder counts one file and has no lock. Only path,
    // size and children matter to the growth rule.
    auto folder = [](std::string path, std::int64_t bytes, std::vector<DiskUsage::Node> children = {}) {
        return DiskUsage::Node{path, path, bytes, 1, std::move(children), std::nullopt, true, 0};
    };
    // A new folder grows by its whole size; a shrunk one is never reported.
    const DiskUsage::Node root = folder("/", 0, {folder("/h", 10 * GiB, {folder("/h/new", 2 * GiB),
                                                                        folder("/h/old", GiB)})});
    // /h/new is missing here on purpose: a folder without an old size counts as having had 0
    // bytes. /h/old goes from 3 GiB to 1 and so shrinks.
    const DiskUsage::Sizes old{{"/h", 9 * GiB}, {"/h/old", 3 * GiB}};
    auto changes = DiskUsage::changes(root, old, min, 12, "/h");
    ASSERT_EQ(changes.size(), 1u);
    // /h grew 1 GiB; its grown children (new: 2 GiB) explain more than 60 %: new is reported.
    EXPECT_EQ(changes[0].path, "/h/new");
    EXPECT_EQ(changes[0].bytes, 2 * GiB);
    // The fourth argument caps the number of entries, so 0 gives an empty list even though /h/new
    // did grow.
    EXPECT_TRUE(DiskUsage::changes(root, old, min, 0, "/h").empty());
}

}  // namespace diskSampleTest
