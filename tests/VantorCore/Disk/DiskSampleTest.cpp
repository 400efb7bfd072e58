#include "VantorCore/Disk/DiskUsage.hpp"

#include <gtest/gtest.h>

namespace diskSampleTest {

namespace {

constexpr std::int64_t GiB = 1'073'741'824, MiB = 1'048'576;
const Date now = Clock::fromSecondsSince1970(1'800'000'000);

std::vector<std::string> lines(const std::vector<DiskUsage::Advice>& advice) {
    std::vector<std::string> out;
    for (const DiskUsage::Advice& a : advice) {
        out.push_back(std::string(DiskUsage::rawValue(a.kind.safety)) + " " + std::to_string(a.bytes / MiB) + " " +
                      a.path + " " + a.kind.what);
    }
    return out;
}

}  // namespace

TEST(DiskSample, AdviceAndGrowthComeFromTheRules) {
    const std::string H = "/Users/demo";
    const DiskUsage::Report report = DiskUsage::sample(H, now);
    const std::string S = H + "/Library/Application Support";
    const std::vector<std::string> expected{
        "safe 9216 " + H + "/Library/Developer/Xcode/DerivedData Xcode build data",
        "safe 7168 " + H + "/Library/Caches Cache",
        "safe 6144 " + H + "/Library/Developer/Xcode/iOS DeviceSupport iOS device symbols",
        "safe 2048 " + H + "/.npm npm cache",
        "safe 400 " + H + "/Library/Logs Logs",
        "review 22528 " + H + "/Library/Developer/CoreSimulator/Devices Simulator devices",
        "review 12288 " + H + "/Movies Your files",
        "review 12288 /Applications/Xcode.app App",
        "review 9216 " + H + "/Downloads Downloads",
        "review 6144 /Applications/Final Cut Pro.app App",
        "review 3072 " + H + "/Library/Developer/Xcode/Archives Xcode archives",
        "review 3072 /Applications/Logic Pro.app App",
        "review 900 /Applications/Keynote.app App",
        "keep 138240 /System System files, swap, other users and the folders not counted",
        "keep 38912 " + H + "/Pictures/Photos Library.photoslibrary Photos library",
        "keep 4096 " + S + "/Spotify App data",
        "keep 3072 " + S + "/Slack App data",
    };
    EXPECT_EQ(lines(report.advice), expected);

    std::vector<std::string> grew;
    for (const DiskUsage::Change& c : report.recent) grew.push_back(c.path + " " + std::to_string(c.bytes / MiB));
    EXPECT_EQ(grew, (std::vector<std::string>{H + "/Library/Developer/Xcode/DerivedData 4096",
                                              H + "/Library/Developer/CoreSimulator/Devices 3072",
                                              H + "/Downloads 2400", H + "/Library/Caches 1024",
                                              H + "/Movies 600"}));

    ASSERT_EQ(report.root.children.size(), 3u);
    EXPECT_EQ(report.root.children[0].path, "/System");
    EXPECT_FALSE(report.root.children[0].isFolder);
    EXPECT_EQ(report.root.children[1].path, H);
    EXPECT_EQ(report.bigFiles[0].path, H + "/Movies/Trip 2026.mov");
    EXPECT_EQ(report.skipped.size(), 3u);
    EXPECT_EQ(report.volume.usedBytes(), 298 * GiB);

    // Another home moves the home's part only.
    const DiskUsage::Report other = DiskUsage::sample("/home/x", now);
    EXPECT_EQ(other.root.children[1].path, "/home/x");
    EXPECT_EQ(other.root.children[2].path, "/Applications");
    EXPECT_EQ(other.advice.size(), 17u);
}

TEST(DiskTree, SizeMapFindAndGraft) {
    DiskUsage::Report report = DiskUsage::sample("/h", now);
    DiskUsage::Node& root = report.root;

    EXPECT_TRUE(DiskUsage::sizeMap(root, 1000 * GiB, 10).empty());
    EXPECT_EQ(DiskUsage::sizeMap(root, 0, 0).size(), 1u);
    const DiskUsage::Sizes sizes = DiskUsage::sizeMap(root, 52'428'800, 10);
    EXPECT_FALSE(sizes.contains("/h/Desktop"));  // locked
    EXPECT_EQ(sizes.at("/h/Library/Developer/Xcode/DerivedData"), 9 * GiB);

    EXPECT_EQ(DiskUsage::find("/", root), &root);
    ASSERT_TRUE(DiskUsage::find("/h/Library/Logs", root));
    EXPECT_FALSE(DiskUsage::find("/h/LibraryX", root));

    // A locked, empty folder scanned again at 5 GiB: every ancestor grows, files stay.
    const std::int64_t files = DiskUsage::find("/h", root)->files;
    DiskUsage::Node sub{"/h/Documents", "/h/Documents", 5 * GiB, 9, {}, std::nullopt, true, 0};
    EXPECT_TRUE(DiskUsage::graft(sub, root));
    EXPECT_EQ(root.bytes, 303 * GiB);
    EXPECT_EQ(DiskUsage::find("/h", root)->bytes, 137 * GiB);
    EXPECT_EQ(DiskUsage::find("/h", root)->files, files);
    EXPECT_EQ(DiskUsage::find("/h/Documents", root)->name, "/h/Documents");
    const DiskUsage::Node& home = *DiskUsage::find("/h", root);
    EXPECT_EQ(home.children[4].path, "/h/Documents");  // after Library, Pictures, Movies and Downloads
    EXPECT_FALSE(DiskUsage::graft(DiskUsage::Node{"x", "/elsewhere", 1, 1, {}, std::nullopt, true, 0}, root));
}

TEST(DiskGrowth, AgainstOldSizes) {
    constexpr std::int64_t min = 500 * MiB;
    auto folder = [](std::string path, std::int64_t bytes, std::vector<DiskUsage::Node> children = {}) {
        return DiskUsage::Node{path, path, bytes, 1, std::move(children), std::nullopt, true, 0};
    };
    // A new folder grows by its whole size; a shrunk one is never reported.
    const DiskUsage::Node root = folder("/", 0, {folder("/h", 10 * GiB, {folder("/h/new", 2 * GiB),
                                                                        folder("/h/old", GiB)})});
    const DiskUsage::Sizes old{{"/h", 9 * GiB}, {"/h/old", 3 * GiB}};
    auto changes = DiskUsage::changes(root, old, min, 12, "/h");
    ASSERT_EQ(changes.size(), 1u);
    // /h grew 1 GiB; its grown children (new: 2 GiB) explain more than 60 %: new is reported.
    EXPECT_EQ(changes[0].path, "/h/new");
    EXPECT_EQ(changes[0].bytes, 2 * GiB);
    EXPECT_TRUE(DiskUsage::changes(root, old, min, 0, "/h").empty());
}

}  // namespace diskSampleTest
