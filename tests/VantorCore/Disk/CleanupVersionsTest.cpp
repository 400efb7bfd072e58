/*
 * Checks how version numbers are read from names, how they are ordered, and which old tool
 * versions and device support folders are offered for cleanup as a result. The finders work on
 * folders built in a temporary home. Both keep the newest versions, and oldToolVersions also keeps
 * a version whose executable is in the list passed to it.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

namespace cleanupVersionsTest {
namespace {

using Strings = std::vector<std::string>;
using Numbers = std::vector<std::int64_t>;

// A version needs a dot between numbers, so 15,2 and 2024 don't count, and at most four parts are
// read. A part too large for 64 bits is dropped: 99999999999999999999.1 gives just 1.
TEST(CleanupVersions, ReadsTheFirstVersionOfAName) {
    const struct {
        const char* text;
        std::optional<Numbers> numbers;
    } cases[] = {
        {"iPhone15,2 17.1 (21B80)", Numbers{17, 1}},
        {"16.4.1 (20E252)", Numbers{16, 4, 1}},
        {"v2.0.63", Numbers{2, 0, 63}},
        {"1.2.3.4.5", Numbers{1, 2, 3, 4}},
        {"2024", std::nullopt},
        {"no digits", std::nullopt},
        {"99999999999999999999.1", Numbers{1}},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleanup::versionNumbers(c.text), c.numbers) << c.text;
}

TEST(CleanupVersions, OrdersNumerically) {
    // As text 1.10 would come before 1.9; compared by number it comes after.
    EXPECT_TRUE(Cleanup::versionPrecedes({1, 9}, {1, 10}));
    EXPECT_FALSE(Cleanup::versionPrecedes({1, 10}, {1, 9}));
    // When one version is the start of the other, the shorter precedes, so 1.2 comes before 1.2.0.
    EXPECT_TRUE(Cleanup::versionPrecedes({1, 2}, {1, 2, 0}));
    EXPECT_FALSE(Cleanup::versionPrecedes({3, 0}, {3, 0}));
}

TEST(CleanupToolVersions, KeepsTheNewestAndTheRunningVersion) {
    CleanupFixture fx;
    const auto versions = fx.home() / ".local/share/tool/versions";
    for (const char* v : {"1.0.1", "1.0.2", "1.0.10"}) fx.folder(versions / v);
    fx.file(versions / "1.0.1/bin/tool");
    fx.file(versions / "2.0.0", 0);  // a file named like a version is no candidate
    // If the link counted as version 3.0.0, it would be the newest and 1.0.10 would wrongly show
    // up below.
    std::filesystem::create_directory_symlink(versions / "1.0.2", versions / "3.0.0");

    EXPECT_EQ(Cleanup::oldToolVersions({}), (Strings{(versions / "1.0.1").string(), (versions / "1.0.2").string()}));
    // The executable lies inside 1.0.1, which keeps that whole version folder; 1.0.2 is still
    // offered.
    EXPECT_EQ(Cleanup::oldToolVersions({(versions / "1.0.1/bin/tool").string()}), Strings{(versions / "1.0.2").string()});
}

TEST(CleanupToolVersions, WalksTwoLevelsAndSkipsWhatItMustNotEnter) {
    CleanupFixture fx;
    const auto cache = fx.home() / ".cache";
    fx.folder(cache / "a/b/2.0");
    fx.folder(cache / "a/b/2.1");
    // These two sit one level below the versions in b and must not be listed.
    fx.folder(cache / "a/b/c/3.0");
    fx.folder(cache / "a/b/c/3.1");
    fx.folder(cache / "single/1.0/4.0");  // one version folder is walked into
    fx.folder(cache / "single/1.0/4.1");
    // Both names read as 2.0, so one is kept and one offered; the test accepts either.
    fx.folder(cache / "same/2.0");
    fx.folder(cache / "same/v2.0");
    for (const char* skipped : {"node_modules", "Containers", ".hidden", "Tool.app"}) {
        fx.folder(cache / skipped / "1.0");
        fx.folder(cache / skipped / "1.1");
    }
    // The desktop's own data folder is a root as well.
    ::setenv("XDG_DATA_HOME", (fx.home() / "data").c_str(), 1);
    // 5.0-beta reads as 5.0, which precedes 5.0.1.
    fx.folder(fx.home() / "data/x/5.0-beta");
    fx.folder(fx.home() / "data/x/5.0.1");

    const Strings found = Cleanup::oldToolVersions({});
    // The count has to hold before the entries are indexed.
    ASSERT_EQ(found.size(), 4u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0], (cache / "a/b/2.0").string());
    EXPECT_TRUE(found[1] == (cache / "same/2.0").string() || found[1] == (cache / "same/v2.0").string());
    EXPECT_EQ(found[2], (cache / "single/1.0/4.0").string());
    EXPECT_EQ(found[3], (fx.home() / "data/x/5.0-beta").string());
}

TEST(CleanupDeviceSupport, KeepsTheTwoNewestMajorMinorVersionsPerPlatform) {
    CleanupFixture fx;
    const auto ios = fx.home() / "Library/Developer/Xcode/iOS DeviceSupport";
    for (const char* name : {"16.4 (20E247)", "17.0 (21A329)", "17.0.1 (21A340)", "17.2 (21C62)", "Readme"})
        fx.folder(ios / name);
    fx.folder(fx.home() / "Library/Developer/Xcode/watchOS DeviceSupport/10.1 (21S71)");
    // 17.0 and 17.0.1 share the major and minor number 17.0, so the two newest are 17.2 and 17.0,
    // and only 16.4 goes. The watchOS folder is judged apart from iOS, and Readme has no version.
    EXPECT_EQ(Cleanup::oldDeviceSupport(), Strings{(ios / "16.4 (20E247)").string()});
}

}  // namespace
}  // namespace cleanupVersionsTest
