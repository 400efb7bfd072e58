/*
 * Covers two kinds of simulator leftovers: installed runtimes that are old, and downloaded runtime
 * images that stay on disk. Choosing and parsing are tested on plain values. Listing and deleting
 * go through xcrun and osascript, for which the tests put small fake programs at the front of PATH
 * before the call. Image folders are built below a root in the fixture, which is passed in place
 * of the system's own. The failure texts are compared exactly, because they carry the command the
 * user can run instead.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "../Actions/FakeProgram.hpp"
#include "CleanupFixture.hpp"
#include "VantorCore/Json/IsoDate.hpp"

#include <gtest/gtest.h>

namespace cleanupSimulatorRuntimesTest {
namespace {

using Strings = std::vector<std::string>;
constexpr double day = CleanupFixture::day;

// The id and the runtime name both come from the version, so a test can tell from "U-17.4" which
// entry was chosen. Without a number of days the last use stays unset, which is different from a
// use long ago.
Cleanup::RuntimeInfo ios(const std::string& version, std::optional<double> usedDaysAgo = std::nullopt, bool deletable = true) {
    Cleanup::RuntimeInfo info;
    info.id = "U-" + version;
    info.runtime = "com.apple.CoreSimulator.SimRuntime.iOS-" + version;
    info.platform = "iphonesimulator";
    info.version = version;
    info.bytes = 1000;
    if (usedDaysAgo) info.used = Clock::now() - std::chrono::seconds(static_cast<long long>(*usedDaysAgo * day));
    info.deletable = deletable;
    return info;
}

Strings ids(const std::vector<Cleanup::Runtime>& runtimes) {
    Strings out;
    for (const auto& r : runtimes) out.push_back(r.id);
    return out;
}

TEST(CleanupSimulatorRuntimes, OffersOnlyOldUnusedDeletableRuntimes) {
    const Date now = Clock::now();
    // Captures one fixed time for all the cases. The set holds runtime identifiers, not the ids
    // that come back.
    const auto old = [&](std::vector<Cleanup::RuntimeInfo> runtimes, std::set<std::string> inUse = {}) {
        return ids(Cleanup::oldRuntimes(runtimes, inUse, now));
    };
    // Both were last used 31 days ago, but 17.5 is the newest of its group and stays.
    EXPECT_EQ(old({ios("17.4", 31), ios("17.5", 31)}), Strings{"U-17.4"});
    EXPECT_EQ(old({ios("17.4", 31), ios("17.5", 31)}, {"com.apple.CoreSimulator.SimRuntime.iOS-17.4"}), Strings{});
    // A runtime without a date of last use counts as unused and is offered, while the older 17.2
    // stays because it was used yesterday.
    EXPECT_EQ(old({ios("17.2", 1), ios("17.4"), ios("17.5")}), Strings{"U-17.4"});
    EXPECT_EQ(old({ios("17.2", 1), ios("17.4", 29), ios("17.5")}), Strings{});
    EXPECT_EQ(old({ios("17.2", 1), ios("17.4", 31, false), ios("17.5")}), Strings{});
    // The only runtime of a group is also its newest, so even 400 days do not make it removable.
    EXPECT_EQ(old({ios("16.0", 400)}), Strings{});
    // Versions are compared number by number: 17.10 is newer than 17.9, although it sorts first as
    // text.
    EXPECT_EQ(old({ios("17.10"), ios("17.9")}), Strings{"U-17.9"});
    EXPECT_EQ(old({ios("17.5.1"), ios("18")}), Strings{"U-17.5.1"});
    EXPECT_EQ(old({ios("17"), ios("17.5")}), Strings{"U-17"});
    auto twin = ios("17.5");
    // Same version under another id: one of the two is enough, and here the first in the list
    // stays.
    twin.id = "U-twin";
    EXPECT_EQ(old({ios("17.5"), twin}), Strings{"U-twin"});

    auto model = ios("17.4");
    // With the model in its name this runtime is not measured against 17.5. It is the newest of
    // its own group and is kept.
    model.runtime = "com.apple.CoreSimulator.SimRuntime.iOS-17-4-iPad13-4";
    EXPECT_EQ(old({model, ios("17.5")}), Strings{}) << "a device-model runtime is a group of its own";
}

TEST(CleanupSimulatorRuntimes, ReadsTheRuntimeList) {
    // K2 has no identifier and takes its key as the id. K3 has no version and is dropped without
    // spoiling the list. The text "yes" is not the boolean true, so K2 is not deletable.
    const auto list = Cleanup::parseRuntimeList(R"({
        "K1": {"identifier": "U1", "runtimeIdentifier": "com.apple.CoreSimulator.SimRuntime.watchOS-10-5",
               "platformIdentifier": "com.apple.platform.watchsimulator", "version": "10.5", "sizeBytes": 5000,
               "lastUsedAt": "2026-01-02T03:04:05Z", "deletable": true},
        "K2": {"version": "17.0", "lastUsedAt": "2026-01-02T03:04:05.123Z", "deletable": "yes"},
        "K3": {"identifier": "U3"}
    })");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const auto& first = (*list)[0];
    EXPECT_EQ(first.id, "U1");
    // Just the part after the last dot of the platform identifier is kept.
    EXPECT_EQ(first.platform, "watchsimulator");
    EXPECT_EQ(first.bytes, 5000);
    EXPECT_EQ(first.used, IsoDate::parse("2026-01-02T03:04:05Z"));
    EXPECT_TRUE(first.deletable);
    const auto& second = (*list)[1];
    EXPECT_EQ(second.id, "K2");
    EXPECT_FALSE(second.used) << "fractional seconds do not read";
    EXPECT_FALSE(second.deletable);
    // A wrong shape fails the list as a whole: an array at the top, or an entry that is not an
    // object.
    EXPECT_FALSE(Cleanup::parseRuntimeList("[1]"));
    EXPECT_FALSE(Cleanup::parseRuntimeList(R"({"a": 1})"));
    // R2 is listed without devices and so does not count as in use. Text that cannot be read gives
    // an empty set.
    EXPECT_EQ(Cleanup::runtimesInUse(R"({"devices": {"R1": [{"udid": "x"}], "R2": []}})"), std::set<std::string>{"R1"});
    EXPECT_EQ(Cleanup::runtimesInUse("not json"), std::set<std::string>{});
}

TEST(CleanupSimulatorRuntimes, ListsAndDeletesThroughTheSimulatorTool) {
    CleanupFixture fx;
    TestFolder tools;
    const std::string log = (tools.path() / "calls").string();
    // Appends its arguments to a log and answers the two list calls with fixed JSON. Deleting U9
    // exits with 4; other deletions match no branch and succeed.
    fakeProgram(tools.path(), "xcrun",
                "echo \"$*\" >> " + log +
                    "\n"
                    "case \"$*\" in\n"
                    "'simctl runtime list -j') cat <<'EOF'\n"
                    R"({"A": {"identifier": "U4", "runtimeIdentifier": "R-17-4", "platformIdentifier": "x.iphonesimulator",)"
                    R"( "version": "17.4", "sizeBytes": 7000000000, "deletable": true},)"
                    R"( "B": {"identifier": "U5", "runtimeIdentifier": "R-17-5", "platformIdentifier": "x.iphonesimulator",)"
                    R"( "version": "17.5", "sizeBytes": 8000000000, "deletable": true}})"
                    "\nEOF\n;;\n"
                    "'simctl list devices -j') echo '{\"devices\": {\"R-17-5\": [{}]}}';;\n"
                    "'simctl runtime delete U9') exit 4;;\n"
                    "esac");
    ::setenv("PATH", (tools.path().string() + ":" + ::getenv("PATH")).c_str(), 1);

    // Only U4 is offered, since U5 is both the newest and the one with a device. A running
    // launchd_sim does not hide the item, it marks it as skipped.
    const auto items = Cleanup::dynamicItems({"launchd_sim"}, {}, false, Clock::now());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "old-simulator-runtimes");
    EXPECT_EQ(items[0].paths, Strings{"iOS 17.4 \u00B7 U4"});
    EXPECT_EQ(items[0].bytes, 7000000000);
    EXPECT_EQ(items[0].skipped, "launchd_sim is running");

    Cleanup::Item removal = items[0];
    removal.paths = {"iOS 17.4 \u00B7 U4", "a \u00B7 b \u00B7 U9", "plain"};
    EXPECT_EQ(Cleanup::removeDynamic(removal).value().failures, Strings{(tools.path() / "xcrun").string() + " simctl runtime delete U9 failed (4)"});
    std::ifstream calls(log);
    Strings lines;
    for (std::string line; std::getline(calls, line);) lines.push_back(line);
    // The log proves the order of calls: each list is read once, removal does not read them again,
    // and the failure of U9 does not stop the deletion after it.
    EXPECT_EQ(lines, (Strings{"simctl runtime list -j", "simctl list devices -j", "simctl runtime delete U4", "simctl runtime delete U9", "simctl runtime delete plain"}));
}

// An image folder as the system downloads it: Info.plist and a disk image in AssetData/Restore.
std::string imageFolder(const std::filesystem::path& root, const std::string& type, const std::string& hash,
                        const std::string& build, double age) {
    // Both names are checked later: the type between the fixed prefix and suffix becomes the
    // platform, and the hash must be 40 lowercase hex digits.
    const auto folder = root / ("com_apple_MobileAsset_" + type + "SimulatorRuntime") / (hash + ".asset");
    CleanupFixture::file(folder / "AssetData/Restore/image.dmg", age);
    CleanupFixture::file(folder / "Info.plist", age,
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>MobileAssetProperties</key><dict>"
                         "<key>Build</key><string>" + build + "</string><key>SimulatorVersion</key><string>17.5"
                         "</string></dict><key>Other</key><string>x</string></dict></plist>");
    // Folder ages are set last, because writing a file into a folder renews the folder's
    // modification time.
    CleanupFixture::setAge(folder / "AssetData/Restore", age);
    CleanupFixture::setAge(folder, age);
    return folder.string();
}

TEST(CleanupSimulatorImages, RecognisesListsAndClassifiesImages) {
    CleanupFixture fx;
    const auto root = fx.root() / "AssetsV2";
    const std::string hash(40, 'a');
    const std::string installed = imageFolder(root, "iOS", hash, "B1", 2 * 3600);
    // 61 and 59 minutes stand on either side of the one-hour wait that an image must pass before
    // it is offered.
    const std::string spare = imageFolder(root, "watchOS", std::string(40, 'b'), "B2", 61 * 60);
    const std::string fresh = imageFolder(root, "iOS", std::string(40, 'c'), "B3", 59 * 60);
    // The next images each break one rule and must not be listed: a hash of 39 characters, an
    // uppercase hash, a missing disk image and an empty build.
    imageFolder(root, "iOS", std::string(39, 'd'), "B4", 2 * 3600);
    imageFolder(root, "iOS", std::string(40, 'E'), "B5", 2 * 3600);
    const std::string noDmg = imageFolder(root, "iOS", std::string(40, 'f'), "B6", 2 * 3600);
    std::filesystem::remove(noDmg + "/AssetData/Restore/image.dmg");
    imageFolder(root, "iOS", std::string(40, '1'), "", 2 * 3600);

    EXPECT_TRUE(Cleanup::isDownloadedImage(installed, root.string()));
    // The path must name the image folder exactly, so a closing slash or a folder inside it is
    // refused.
    EXPECT_FALSE(Cleanup::isDownloadedImage(installed + "/", root.string()));
    EXPECT_FALSE(Cleanup::isDownloadedImage(installed + "/AssetData", root.string()));
    // Two platforms have other names in the folder than the ones shown to the user; an unknown one
    // is passed through as it stands.
    EXPECT_EQ(Cleanup::imagePlatform("com_apple_MobileAsset_appleTVOSSimulatorRuntime"), "tvOS");
    EXPECT_EQ(Cleanup::imagePlatform("com_apple_MobileAsset_xrOSSimulatorRuntime"), "visionOS");
    EXPECT_EQ(Cleanup::imagePlatform("com_apple_MobileAsset_FancySimulatorRuntime"), "Fancy");

    const auto images = Cleanup::downloadedImages(root.string());
    // The 59-minute image is among them: listing does not look at the age, classifying does.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].path, installed);
    EXPECT_EQ(images[0].build, "B1");
    EXPECT_EQ(images[0].version, "17.5");
    EXPECT_EQ(images[1].path, fresh);
    EXPECT_EQ(images[2].platform, "watchOS");

    // B1 is ready and runs from elsewhere, so its download is a leftover. B2 is being deleted and
    // has no path, so it counts as not installed.
    const std::vector<Cleanup::RegisteredRuntime> registered{{"B1", "/Library/Runtimes/x", "Ready"},
                                                             {"B2", "", "Deleting"}};
    const auto items = Cleanup::simulatorImageItems({"xcodebuild"}, Clock::now(), root.string(), registered);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "simulator-images-installed");
    EXPECT_EQ(items[0].title, "Downloaded simulator images, already installed: iOS 17.5 (B1)");
    EXPECT_EQ(items[0].paths, Strings{installed});
    EXPECT_EQ(items[0].command, "sudo rm -rf -- '" + installed + "'");
    EXPECT_EQ(items[0].removal, Cleanup::Removal::admin);
    EXPECT_EQ(items[0].skipped, "xcodebuild is running");
    EXPECT_EQ(items[1].id, "simulator-images-spare");
    EXPECT_EQ(items[1].titleRu, "Скачанные образы симулятора, не установлены: watchOS 17.5 (B2)");

    // Here the registered runtime lies inside the downloaded folder itself. Removing that folder
    // would remove the runtime, so the image appears in neither group.
    const std::vector<Cleanup::RegisteredRuntime> inside{{"B1", installed + "/AssetData/x", "Ready"}};
    const auto [kept, none] = Cleanup::classifyImages(images, inside, Clock::now());
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(none.size(), 1u);  // the 61-minute one; the 59-minute one waits
    // A root that does not exist gives no items and no error.
    EXPECT_TRUE(Cleanup::simulatorImageItems({}, Clock::now(), (fx.root() / "none").string()).empty());
}

TEST(CleanupSimulatorImages, RemovalRefusesAnythingButImageFoldersAndNamesTheTerminalCommand) {
    CleanupFixture fx;
    TestFolder tools;
    const std::string marker = (tools.path() / "ran").string();
    // Leaves a marker file when it is started, which makes an unwanted start visible afterwards.
    fakeProgram(tools.path(), "osascript", "touch " + marker + "\nexit 1");
    ::setenv("PATH", (tools.path().string() + ":" + ::getenv("PATH")).c_str(), 1);

    // Correct in folder, name and length; the uppercase letters of the hash are all that is wrong
    // with it.
    const std::string bad = std::string(Cleanup::simulatorImageRoot) + "/com_apple_MobileAsset_iOSSimulatorRuntime/" +
                            std::string(40, 'A') + ".asset";
    Cleanup::Item item;
    item.id = "simulator-images-spare";
    item.paths = {bad, fx.canary().string()};
    EXPECT_EQ(Cleanup::removeDynamic(item).value().failures, (Strings{bad + ": refused (not a downloaded simulator image)",
                                                     fx.canary().string() + ": refused (not a downloaded simulator image)"}));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the administrator script never runs for refused paths";
    // Each path gets its own quotes, so the space in the first does not split it into two
    // arguments.
    EXPECT_EQ(Cleanup::terminalRemoveCommand({"/a b", "/c"}), "sudo rm -rf -- '/a b' '/c'");
}

TEST(CleanupSimulatorImages, RemovalJudgesThePromptsOutcome) {
    CleanupFixture fx;
    TestFolder tools;
    const auto root = fx.root() / "AssetsV2";
    const std::string image = imageFolder(root, "iOS", std::string(40, 'a'), "B1", 2 * 3600);
    const std::string command = "sudo rm -rf -- '" + image + "'";
    const std::string osascript = (tools.path() / "osascript").string();
    ::setenv("PATH", (tools.path().string() + ":" + ::getenv("PATH")).c_str(), 1);
    // Mixes a valid image with a path that must be refused. The refusal comes first in the result
    // although /etc is given second, and it does not keep the image from being tried.
    const auto remove = [&] { return Cleanup::removeSimulatorImages({image, "/etc"}, root.string()); };
    const std::string refusal = "/etc: refused (not a downloaded simulator image)";

    fakeProgram(tools.path(), "osascript", "exit 1");  // the owner cancelled the prompt
    const Strings cancelled = remove();
    ASSERT_EQ(cancelled.size(), 2u);
    EXPECT_EQ(cancelled[0], refusal);
    // The script text follows -e and the image path comes after it as an argument of its own, so
    // the path is not part of the script.
    EXPECT_EQ(cancelled[1].rfind(osascript + " -e on run argv\n", 0), 0u) << cancelled[1];
    EXPECT_TRUE(cancelled[1].ends_with(" " + image + " failed (1) \u2014 in a terminal: " + command)) << cancelled[1];

    // An exit code of 0 is not enough: the folder is looked for afterwards, and if it is still
    // there the removal is reported as failed.
    fakeProgram(tools.path(), "osascript", "exit 0");
    EXPECT_EQ(remove(), (Strings{refusal, image + ": still there (the system protects it) \u2014 in a terminal: " + command}));

    // The third argument is the image path, after -e and the script. This fake really deletes, so
    // it has to come after the two that need the image in place.
    fakeProgram(tools.path(), "osascript", "[ \"$1\" = -e ] && rm -rf -- \"$3\"");
    EXPECT_EQ(remove(), Strings{refusal});
    EXPECT_FALSE(std::filesystem::exists(image));
}

TEST(CleanupSimulatorImages, NoImageItemWithoutTheSimulatorTool) {
    CleanupFixture fx;
    TestFolder empty;
    const auto root = fx.root() / "AssetsV2";
    // Two hours old and complete, so the image itself gives no reason to leave it out; the empty
    // PATH, where xcrun cannot be found, does.
    imageFolder(root, "iOS", std::string(40, 'a'), "B1", 2 * 3600);
    ::setenv("PATH", empty.path().c_str(), 1);
    EXPECT_TRUE(Cleanup::simulatorImageItems({}, Clock::now(), root.string()).empty());
}

}  // namespace
}  // namespace cleanupSimulatorRuntimesTest
