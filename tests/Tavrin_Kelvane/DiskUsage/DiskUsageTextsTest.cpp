// What the disk-usage screen writes: the usage bar's segments, titles of folders and
// advice, the status line and the move hint.

#include "DiskUsageScene.hpp"

#include "Tavrin_Kelvane/DiskUsage/DiskUsageTexts.hpp"

#include <QString>

#include <gtest/gtest.h>

namespace DiskUsageTextsTestFile {

using namespace DiskUsageScene;
using DiskUsageTexts::Segment;
using DiskUsageTexts::Tint;

const std::string home = "/home/owner";

// A report is used only for the volume it was made for; otherwise the bar falls back on the
// volume's own total and free bytes.
TEST(DiskUsageSegments, FollowTheReportOfTheSameVolumeOnly) {
    const DiskUsage::Volume root = volume("/", "Linux", 1'000'000'000, 400'000'000);
    // More free than total bytes, so used space would come to -4,000 without a floor at zero.
    const DiskUsage::Volume other = volume("/media/owner/A", "A", 1'000, 5'000);
    // 600,000,000 bytes are in use. The four folders that get a segment take 300 + 200 + 50 + 40
    // million, which is 590 million, and the remaining 10 million become "Прочее". The 5 million
    // of "/fifth" are part of that remainder.
    const DiskUsage::Report r = report(root,
                                       node("/", 590'000'000,
                                            {node(std::string(DiskUsage::systemEntryPath), 300'000'000), node(home, 200'000'000),
                                             node("/opt", 50'000'000), node("/srv", 0),
                                             node("/locked", 9, {}, DiskUsage::Lock::noAccess), node("/data", 40'000'000),
                                             node("/fifth", 5'000'000)}),
                                       Date{});
    // Another volume's report: one "Занято" segment, never negative.
    EXPECT_EQ(DiskUsageTexts::segments(r, other, home), (std::vector<Segment>{{"Занято", 0, Tint::accent}}));
    EXPECT_EQ(DiskUsageTexts::segments(std::nullopt, root, home),
              (std::vector<Segment>{{"Занято", 600'000'000, Tint::accent}}));
    // The colour follows the position; the system's share is gray but takes its place;
    // locked and empty folders never count, nor a fifth.
    EXPECT_EQ(DiskUsageTexts::segments(r, root, home),
              (std::vector<Segment>{{"Система и непосчитанное", 300'000'000, Tint::gray},
                                    {"Ваша папка", 200'000'000, Tint::purple},
                                    {"Программы", 50'000'000, Tint::teal},
                                    {"data", 40'000'000, Tint::pink},
                                    {"Прочее", 10'000'000, Tint::secondary}}));
}

TEST(DiskUsageSegments, TheRestIsShownOnlyAboveOneTwoHundredthOfTheTotal) {
    const DiskUsage::Volume v = volume("/", "Linux", 1'000'000'000, 0);
    // Nothing is free, so all 1,000,000,000 bytes are used and "/a" leaves exactly `rest`. One
    // two-hundredth is 5,000,000: a remainder of that size is still hidden, and one byte more is
    // shown.
    for (const auto& [rest, shown] : std::vector<std::pair<std::int64_t, bool>>{{5'000'000, false}, {5'000'001, true}}) {
        const DiskUsage::Report r = report(v, node("/", 0, {node("/a", 1'000'000'000 - rest)}), Date{});
        const std::vector<Segment> s = DiskUsageTexts::segments(r, v, home);
        EXPECT_EQ(s.size(), shown ? 2u : 1u) << rest;
        if (shown) {
            EXPECT_EQ(s.back(), (Segment{"Прочее", rest, Tint::secondary}));
        }
    }
    // The true share is far below one pixel, so it is raised to 2 and a tiny segment can still be
    // seen.
    EXPECT_EQ(DiskUsageTexts::segmentWidth(1, 1'000'000'000'000, 600), 2.0);
    // A total of zero is counted as 1, giving 300 / 1 * 600. This avoids dividing by zero, and the
    // result is not cut to the available width.
    EXPECT_EQ(DiskUsageTexts::segmentWidth(300, 0, 600), 180'000.0);
    EXPECT_EQ(DiskUsageTexts::segmentWidth(500, 1000, 600), 300.0);
}

TEST(DiskUsageTitles, PathsAndFoldersAreNamedAsTheOwnerKnowsThem) {
    const std::vector<std::pair<std::string, std::string>> paths{
        {std::string(DiskUsage::systemEntryPath), "Система и непосчитанное"},
        {home, "Ваша папка"},
        {"/opt", "Программы"},
        {home + "/Videos", "~/Videos"},
        {home + "2/Videos", home + "2/Videos"},  // a sibling whose name starts with home's
        {"/srv/data", "/srv/data"},
    };
    // The name "x" appears in none of the results: for all of these the path alone decides.
    for (const auto& [path, shown] : paths) EXPECT_EQ(DiskUsageTexts::displayPath(path, "x", home), shown) << path;
    EXPECT_EQ(DiskUsageTexts::folderTitle(node(home + "/Videos", 1), home), "Videos");
    EXPECT_EQ(DiskUsageTexts::folderTitle(node(std::string(DiskUsage::systemEntryPath), 1), home), "Система и непосчитанное");

    // "/ab" stands beside "/a" to catch a search that compares bare prefixes: "/ab" begins with
    // "/a" but is not inside it.
    const DiskUsage::Node root =
        node("/", 0, {node("/a", 0, {node("/a/b", 0, {node("/a/b/c", 0)})}), node("/ab", 0)});
    // The node asked about is built afresh and is not part of the tree, so the parent must be
    // found by path and not by address. The pointer returned leads into `root`.
    EXPECT_EQ(DiskUsageTexts::parent(node("/a/b/c", 0), root)->path, "/a/b");
    EXPECT_EQ(DiskUsageTexts::parent(node("/a", 0), root)->path, "/");
    // A path that is not in the tree has no parent, even though "/" would be a prefix of it.
    EXPECT_EQ(DiskUsageTexts::parent(node("/gone", 0), root), nullptr);
}

TEST(DiskUsageTitles, AdviceIsTitledByWhatItIsAndItsDetailAvoidsRepeats) {
    DiskUsage::Kind generic;
    generic.what = "Cache";
    generic.whatRu = "Кэш";
    DiskUsage::Kind build;
    build.what = "Build folder of a project";
    build.whatRu = "Папка сборки проекта";
    DiskUsage::Kind named;
    named.what = "Docker images";
    named.whatRu = "Образы Docker";
    // The titles below depend on which kinds name themselves, so this is settled first; a changed
    // rule then fails here and not in a puzzling title.
    ASSERT_FALSE(generic.namesItself());
    ASSERT_TRUE(named.namesItself());
    // U+2066 forces left-to-right order for the path whatever letters it begins with, and U+2069
    // ends that stretch.
    const std::string lri = "\u2066", pdi = "\u2069";

    // The ".app" ending is dropped from the title.
    EXPECT_EQ(DiskUsageTexts::adviceTitle("/opt/Tool.app", "Tool.app", generic, home), "Tool");
    // "target" says nothing about whose build it is, so the title takes the kind's text and the
    // name of the folder above it, here "site".
    EXPECT_EQ(DiskUsageTexts::adviceTitle(home + "/src/site/target", "target", build, home),
              DiskUsageTexts::whatText(build) + " · site");
    // A kind that names itself needs no folder name in its title.
    EXPECT_EQ(DiskUsageTexts::adviceTitle(home + "/.local/share/docker", "docker", named, home),
              DiskUsageTexts::whatText(named));
    EXPECT_EQ(DiskUsageTexts::adviceTitle(home + "/.cache/thing", "thing", generic, home), "thing");

    // The title here is just "thing", so the detail has to say what it is before giving the path.
    EXPECT_EQ(DiskUsageTexts::adviceDetail(home + "/.cache/thing", "thing", generic, home),
              DiskUsageTexts::whatText(generic) + " · " + lri + "~/.cache/thing" + pdi);
    // A title that already holds the what text, in any letter case, shows the path alone.
    const std::string what = QString::fromStdString(DiskUsageTexts::whatText(generic)).toLower().toStdString();
    EXPECT_EQ(DiskUsageTexts::adviceDetail(home + "/my" + what, "my" + what, generic, home), lri + "~/my" + what + pdi);
    // The title of a self-naming kind is the what text itself, so repeating it in the detail is
    // avoided in the same way.
    EXPECT_EQ(DiskUsageTexts::adviceDetail(home + "/.local/share/docker", "docker", named, home),
              lri + "~/.local/share/docker" + pdi);
}

// The system folder, mail, messages and the cloud drive point to the other system's
// settings panes: no button that would open nothing; settings that open here keep theirs.
TEST(DiskUsageActions, SettingsThatDoNotOpenHereHaveNoButton) {
    for (const std::string& path : {std::string(DiskUsage::systemEntryPath), home + "/Library/Mail/V10", home + "/Library/Messages/Attachments",
                                   home + "/Library/Mobile Documents/com~apple~CloudDocs"}) {
        const DiskUsage::Kind kind = DiskUsage::kind(path, home);
        // The catalogue still offers a settings action for these paths; it is actionLabel that
        // withholds the button. Without this check a path that had lost its action could pass
        // unnoticed.
        ASSERT_EQ(kind.action.what, DiskUsage::Action::Case::settings) << path;
        EXPECT_EQ(DiskUsageTexts::actionLabel(kind.action), std::nullopt) << path;
    }
    // The scheme is recognised in any letter case.
    EXPECT_EQ(DiskUsageTexts::actionLabel(DiskUsage::Action::settings("X-Apple.SystemPreferences:x")), std::nullopt);
    EXPECT_EQ(DiskUsageTexts::actionLabel(DiskUsage::Action::settings("settings://privacy")), "Открыть настройки");
    EXPECT_EQ(DiskUsageTexts::actionLabel(DiskUsage::Action::reveal(home + "/big.iso")), "Показать");
}

TEST(DiskUsageStatus, SecondsRoundHalvesAwayAndUsedNeverGoesBelowZero) {
    DiskUsage::Report r;
    // 12.5 tells the rounding rules apart: halves away from zero give 13, while rounding to the
    // nearest even number would give 12.
    for (const auto& [seconds, shown] : std::vector<std::pair<double, std::string>>{{12.5, "13"}, {12.4, "12"}, {0.0, "0"}}) {
        r.seconds = seconds;
        EXPECT_EQ(DiskUsageTexts::statusText(r, "18:40"), "Посчитано за " + shown + " с, 18:40");
    }
    EXPECT_EQ(DiskUsageTexts::usedBytes(volume("/", "L", 500'000'000'000, 120'000'000'000)), 380'000'000'000);
    // 5 - 9 would be -4; a volume that reports more free than total bytes counts as unused.
    EXPECT_EQ(DiskUsageTexts::usedBytes(volume("/", "L", 5, 9)), 0);
}

TEST(DiskUsageMoveHint, CountsAdviceInsideACatalogueFolderFrom200MillionBytes) {
    const DiskUsage::Volume v = volume("/", "Linux");
    // Fills in the two fields this test varies, the path and the size, and leaves the rest at
    // their defaults.
    auto advice = [](const std::string& path, std::int64_t bytes) {
        DiskUsage::Advice a;
        a.path = path;
        a.bytes = bytes;
        return a;
    };
    DiskUsage::Report r = report(v, node("/", 0), Date{});
    // One byte short of the limit, so there is no hint.
    r.advice = {advice(home + "/.npm", 199'999'999)};
    EXPECT_TRUE(DiskUsageTexts::moveHint(r, home).titles.empty());
    // Inside a sub-folder counts; a name that merely starts with the folder's does not.
    r.advice = {advice(home + "/.npm/_cacache", 150'000'000), advice(home + "/.npm/other", 50'000'000),
                advice(home + "/.npmrc-backup", 900'000'000), advice(home + "/.gradle/caches", 300'000'000)};
    const DiskUsageTexts::MoveHint hint = DiskUsageTexts::moveHint(r, home);
    // The two npm entries are added up before the limit is applied: 150 + 50 million reach exactly
    // 200 million, which is enough. Gradle comes first although its advice was listed last.
    EXPECT_EQ(hint.titles, (std::vector<std::string>{"Кэши Gradle", "Кэш npm"}));
    // 200 + 300 million. The 900 million of ".npmrc-backup" would stand out here if a shared
    // beginning of the name were enough.
    EXPECT_EQ(hint.bytes, 500'000'000);
}

}  // namespace DiskUsageTextsTestFile
