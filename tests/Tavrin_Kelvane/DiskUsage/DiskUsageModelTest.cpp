// The disk-usage model: choosing a volume, reusing and replacing reports, stale results,
// counting a folder on request, and the actions of its advice.

#include "DiskUsageScene.hpp"


#include <gtest/gtest.h>

#include <algorithm>

namespace DiskUsageModelTestFile {

using namespace DiskUsageScene;

// A path that is not mounted falls back on the root and starts a walk there. Each walk is run to
// its end before the next choice, so no earlier scan is still pending when the next path is
// checked.
TEST(DiskUsageModel, SelectSettlesOnAMountedVolumeOrTheRoot) {
    Scene scene({volume("/", "Linux"), volume("/media/owner/Archive", "Archive")});
    scene.model->select(std::string("/media/owner/Gone"));
    EXPECT_EQ(scene.model->volumePath(), "/");
    EXPECT_TRUE(scene.model->scanning());
    scene.held.runAll();
    scene.model->select(std::string("/media/owner/Archive"));
    EXPECT_EQ(scene.model->volumePath(), "/media/owner/Archive");
    // Without a path the current one stays when it is still mounted.
    scene.held.runAll();
    scene.model->select(std::nullopt);
    EXPECT_EQ(scene.model->volumePath(), "/media/owner/Archive");

    // With no volumes the path still reads "/", but nothing is scanned and no work is queued.
    Scene empty({});
    empty.model->select(std::nullopt);
    EXPECT_EQ(empty.model->volumePath(), "/");
    EXPECT_FALSE(empty.model->scanning());
    EXPECT_TRUE(empty.held.work.empty());
}

TEST(DiskUsageModel, ACachedReportIsReusedBelow600SecondsAndWalkedAgainFrom600) {
    Scene scene({volume("/", "Linux"), volume("/media/owner/Archive", "Archive")});
    scene.model->select(std::string("/media/owner/Archive"));
    scene.held.runAll();
    scene.model->open("/");
    scene.held.runAll();
    // One walk for each volume, so both have a cached report before the ages are tried.
    ASSERT_EQ(scene.scans, 2);
    // Both ages count from this date. That works because 599 is tried first and reuses the report,
    // leaving its date alone; trying 600 first would store a newer report and shift the base for
    // the other case.
    const Date made = scene.model->reports().at("/media/owner/Archive").date;

    for (const auto& [age, walks] : std::vector<std::pair<int, bool>>{{599, false}, {600, true}}) {
        // Moves away first, so that opening the Archive below is a real change of volume.
        scene.model->open("/");
        scene.held.runAll();
        scene.now = made + std::chrono::seconds(age);
        // Taken after the visit to the root, so a walk made there is not counted against the
        // Archive.
        const int before = scene.scans;
        scene.model->open("/media/owner/Archive");
        EXPECT_EQ(scene.model->scanning(), walks) << age;
        // An outdated report is not shown while its replacement is being walked: report() stays
        // empty until the work has run.
        EXPECT_EQ(scene.model->report().has_value(), !walks) << age;
        scene.held.runAll();
        EXPECT_EQ(scene.scans - before, walks ? 1 : 0) << age;
        ASSERT_TRUE(scene.model->report()) << age;
        EXPECT_EQ(scene.model->report()->volume.path, "/media/owner/Archive");
    }
}

TEST(DiskUsageModel, ALaterScanDropsTheEarlierOnesResultEntirely) {
    Scene scene({volume("/", "Linux")});
    int changes = 0;
    scene.model->setOnChange([&] { ++changes; });
    std::vector<std::shared_ptr<DiskUsage::Progress>> seen;
    // Each walk answers with its own running number as the size, 1 for the first and 2 for the
    // second, so the final root.bytes tells whose result was kept. It also saves the progress
    // object, through which the test sees the cancellation.
    scene.scan = [&](const std::optional<std::string>&, const DiskUsage::Volume& v, const DiskUsage::Access&, double,
                     const std::shared_ptr<DiskUsage::Progress>& progress, const std::string&) {
        seen.push_back(progress);
        return report(v, node("/", static_cast<std::int64_t>(seen.size())), scene.now);
    };
    scene.model->select(std::nullopt);
    // Begins a second walk while the first is still queued; both pieces of work stay in the list,
    // and the older one has to be ignored when it ends.
    scene.model->scan();
    ASSERT_EQ(scene.held.work.size(), 2u);
    scene.held.runNext();  // the first scan ends after the second began
    EXPECT_TRUE(seen.front()->cancelled());
    EXPECT_TRUE(scene.model->scanning());
    EXPECT_FALSE(scene.model->report());
    // The late result must not reach the cache either, or a later open would bring it back.
    EXPECT_TRUE(scene.model->reports().empty());
    // Neither starting the walks nor dropping one of them notifies the listener; the accepted
    // result is the single change.
    EXPECT_EQ(changes, 0);
    scene.held.runNext();
    EXPECT_FALSE(scene.model->scanning());
    ASSERT_TRUE(scene.model->report());
    EXPECT_EQ(scene.model->report()->root.bytes, 2);
    EXPECT_EQ(changes, 1);
}

TEST(DiskUsageModel, AScanGoesOnWhileAnotherVolumesCachedReportIsShown) {
    Scene scene({volume("/", "Linux"), volume("/media/owner/Archive", "Archive")});
    scene.model->select(std::string("/media/owner/Archive"));
    scene.held.runAll();
    scene.model->open("/");
    ASSERT_TRUE(scene.model->scanning());
    // Showing a cached report leaves the root's walk running, unlike a second scan(), which
    // cancels the one before it.
    scene.model->open("/media/owner/Archive");
    EXPECT_TRUE(scene.model->scanning());
    EXPECT_EQ(scene.model->report()->volume.path, "/media/owner/Archive");
    scene.model->tick();
    // The held walk has stored no progress yet, so the poll reads zeros, and a size of zero is
    // written as less than one megabyte.
    EXPECT_EQ(scene.model->progressText(), "Считаю… < 1 МБ, файлов: 0");
    scene.held.runAll();
    EXPECT_FALSE(scene.model->scanning());
    // The finished walk goes into the cache under its own path and must not replace the report on
    // screen.
    EXPECT_EQ(scene.model->report()->volume.path, "/media/owner/Archive");
    EXPECT_TRUE(scene.model->reports().contains("/"));
}

TEST(DiskUsageModel, ACountedFolderIsGraftedItsBigFilesMergedAndItLeavesSkipped) {
    const DiskUsage::Volume v = volume("/media/owner/Archive", "Archive");
    Scene scene({v});
    // The locked folder holds 0 bytes, so the root's 100 comes from "/a" alone and any growth
    // later must come from the count.
    DiskUsage::Report shown =
        report(v, node(v.path, 100, {node(v.path + "/Locked", 0, {}, DiskUsage::Lock::privacy), node(v.path + "/a", 100)}),
               scene.now);
    shown.skipped = {node(v.path + "/Locked", 0, {}, DiskUsage::Lock::privacy)};
    // Sizes run from 1000 to 1490 in steps of 10.
    for (int i = 0; i < 50; ++i) shown.bigFiles.push_back({v.path + "/a/f" + std::to_string(i), 1000 + i * 10, {}});
    scene.model->preview(shown, {v}, DiskUsageModel::Tab::folders);

    DiskUsage::Report counted = report(v, node(v.path + "/Locked", 5'000'000), scene.now);
    // Sizes run from 1005 to 1385 in steps of 20. They end in 5, so none ties with the files
    // already listed and the order after merging is certain.
    for (int i = 0; i < 20; ++i) counted.bigFiles.push_back({v.path + "/Locked/g" + std::to_string(i), 1005 + i * 20, {}});
    scene.scan = [&](const std::optional<std::string>& path, const DiskUsage::Volume&, const DiskUsage::Access& access,
                     double, const std::shared_ptr<DiskUsage::Progress>&, const std::string&) {
        EXPECT_EQ(path, v.path + "/Locked");
        // The folder has to be allowed before the walk begins, since the walk receives its
        // permissions as an argument.
        EXPECT_TRUE(access.allowed.contains(v.path + "/Locked"));
        return counted;
    };
    scene.model->count(v.path + "/Locked");
    // A repeated request queues work of its own, which is run after the first has already been
    // applied.
    scene.model->count(v.path + "/Locked");
    EXPECT_TRUE(scene.model->counting().contains(v.path + "/Locked"));
    scene.held.runNext();
    // The first of two requests for one folder to finish already lets it go.
    EXPECT_TRUE(scene.model->counting().empty());
    scene.held.runAll();

    const DiskUsage::Report& now = *scene.model->report();
    // 100 + 5,000,000. The total still holds after both requests have run, so the second did not
    // add the folder on top of itself.
    EXPECT_EQ(now.root.bytes, 5'000'100);
    EXPECT_FALSE(DiskUsage::find(v.path + "/Locked", now.root)->lock);
    EXPECT_TRUE(now.skipped.empty());
    // 50 + 20 makes 70 files, and the list is cut to 60. The ten dropped run from 1000 to 1060,
    // with 1005, 1025 and 1045 among them, so the smallest one left is 1065.
    ASSERT_EQ(now.bigFiles.size(), 60u);
    EXPECT_TRUE(std::is_sorted(now.bigFiles.begin(), now.bigFiles.end(),
                               [](const DiskUsage::BigFile& a, const DiskUsage::BigFile& b) { return a.bytes > b.bytes; }));
    EXPECT_EQ(now.bigFiles.front().bytes, 1490);
    // The ten smallest of the seventy go: the counted folder's largest stays, its smallest does not.
    const auto has = [&](const std::string& path) {
        return std::any_of(now.bigFiles.begin(), now.bigFiles.end(), [&](const DiskUsage::BigFile& f) { return f.path == path; });
    };
    EXPECT_TRUE(has(v.path + "/Locked/g19"));
    EXPECT_FALSE(has(v.path + "/Locked/g0"));
    // The cached copy has to change along with the shown one, or opening the volume again would
    // bring back the locked folder.
    EXPECT_EQ(scene.model->reports().at(v.path).root.bytes, 5'000'100);
    EXPECT_TRUE(scene.model->allowed().contains(v.path + "/Locked"));
}

TEST(DiskUsageModel, ACountIsDroppedWhenTheReportWentOrItsPathDid) {
    const DiskUsage::Volume a = volume("/media/owner/A", "A");
    const DiskUsage::Volume b = volume("/media/owner/B", "B");
    Scene scene({a, b});
    scene.model->count(a.path + "/x");  // no report: nothing happens
    EXPECT_TRUE(scene.held.work.empty());
    // Without a report the folder is not even remembered as allowed.
    EXPECT_TRUE(scene.model->allowed().empty());

    scene.model->preview(report(a, node(a.path, 10, {node(a.path + "/x", 0, {}, DiskUsage::Lock::privacy)}), scene.now),
                         {a, b}, DiskUsageModel::Tab::folders);
    scene.scan = [&](const std::optional<std::string>& path, const DiskUsage::Volume& v, const DiskUsage::Access&, double,
                     const std::shared_ptr<DiskUsage::Progress>&, const std::string&) {
        return report(v, node(*path, 7'000'000), scene.now);
    };
    scene.model->count(a.path + "/x");
    // Another volume's report takes the screen while the count of A is still held, so its result
    // has nowhere to go.
    scene.model->preview(report(b, node(b.path, 3), scene.now), {a, b}, DiskUsageModel::Tab::folders);
    scene.held.runAll();
    EXPECT_EQ(scene.model->report()->root.bytes, 3);
    // A dropped result must still end the count, or the folder would stay marked as being counted.
    EXPECT_TRUE(scene.model->counting().empty());

    // A path no longer in the tree leaves the report as it was.
    scene.model->count(b.path + "/gone");
    scene.held.runAll();
    // The stub answers 7,000,000 for this path, so an unchanged 3 shows that the result was
    // dropped rather than added to the root.
    EXPECT_EQ(scene.model->report()->root.bytes, 3);
    EXPECT_TRUE(scene.model->counting().empty());
}

TEST(DiskUsageModel, ATrashedFileStaysGoneWhenItsCachedReportIsShownAgain) {
    const DiskUsage::Volume a = volume("/media/owner/A", "A");
    const DiskUsage::Volume b = volume("/media/owner/B", "B");
    // The function is called on the spot to build the options. Its trash accepts any path and
    // touches no file, which the model takes as success.
    Scene scene({a, b}, [] {
        DiskUsageModel::Options o;
        o.trash = [](const std::string&) {};
        return o;
    }());
    // This walk lists big.iso every time, as if the file were still on disk. An empty list at the
    // end can therefore come only from the cached report, not from a fresh walk.
    scene.scan = [&](const std::optional<std::string>&, const DiskUsage::Volume& v, const DiskUsage::Access&, double,
                     const std::shared_ptr<DiskUsage::Progress>&, const std::string&) {
        DiskUsage::Report r = report(v, node(v.path, 1), scene.now);
        r.bigFiles = {{v.path + "/big.iso", 300'000'000, std::nullopt}};
        return r;
    };
    scene.model->select(a.path);
    scene.held.runAll();
    scene.model->trash(scene.model->report()->bigFiles.front());
    // Another volume's walk forgets what was trashed; the first volume's cached report
    // comes back without the file.
    scene.model->open(b.path);
    scene.held.runAll();
    // With this set empty, hiding trashed paths at display time would not be enough; the file has
    // to be gone from the cached report itself.
    EXPECT_TRUE(scene.model->trashed().empty());
    // The clock has not moved, so the report is young enough to be reused and is there at once,
    // with no held work to run.
    scene.model->open(a.path);
    ASSERT_TRUE(scene.model->report());
    EXPECT_TRUE(scene.model->report()->bigFiles.empty());
}

TEST(DiskUsageModel, AdviceActionsReachTheirPlacesAndNothingElse) {
    Scene bare({}, {});
    // Without the window's hands the cleanup and uninstall actions do nothing.
    bare.model->perform(DiskUsage::Action::cleanup());
    // Only the absence of a crash is checked here: the callbacks are empty, and calling an empty
    // std::function would throw.
    bare.model->perform(DiskUsage::Action::uninstall("/opt/app"));
    bare.model->showMove();

    std::vector<std::string> calls;
    DiskUsageModel::Options options;
    options.showCleanup = [&] { calls.push_back("cleanup"); };
    options.showMove = [&] { calls.push_back("move"); };
    options.showUninstall = [&](const std::string& app) { calls.push_back("uninstall " + app); };
    Scene scene({}, options);
    // reveal and openAddress are left unset in the options, so the scene fills them with its own
    // recorders.
    scene.model->perform(DiskUsage::Action::reveal("/home/owner/big.iso"));
    scene.model->perform(DiskUsage::Action::settings("not a link"));
    scene.model->perform(DiskUsage::Action::settings("settings://privacy"));
    scene.model->perform(DiskUsage::Action::settings("x-apple.systempreferences:com.apple.settings.Storage"));
    scene.model->perform(DiskUsage::Action::none());
    EXPECT_EQ(scene.revealed, std::vector<std::string>{"/home/owner/big.iso"});
    // Of the three settings addresses one gets through: text that is no link and the other
    // system's settings scheme are both ignored.
    EXPECT_EQ(scene.opened, std::vector<std::string>{"settings://privacy"});
    EXPECT_TRUE(calls.empty());
    scene.model->perform(DiskUsage::Action::cleanup());
    scene.model->perform(DiskUsage::Action::uninstall("/opt/app"));
    // Moving is a call of its own on the model, not one of the advice actions given to perform().
    scene.model->showMove();
    EXPECT_EQ(calls, (std::vector<std::string>{"cleanup", "uninstall /opt/app", "move"}));
}

}  // namespace DiskUsageModelTestFile
