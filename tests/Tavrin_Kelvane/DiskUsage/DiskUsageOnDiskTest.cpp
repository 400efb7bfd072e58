// The disk-usage screen on real files: a big file to the home trash, a trash that fails,
// and a real walk stopped by the owner.

#include "DiskUsageScene.hpp"

#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace DiskUsageOnDiskTestFile {

using namespace DiskUsageScene;
namespace fs = std::filesystem;

// A folder beside the test's data folder (so on the home trash's file system).
fs::path scratch(const std::string& name) {
    // XDG_DATA_HOME must be set before this runs, as the path is built straight from the pointer
    // getenv returns. A folder left by an earlier run is reused with its contents.
    const fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")).parent_path() / name;
    fs::create_directories(folder);
    return folder;
}

// Returns what the command printed, collected in pieces of up to 511 characters. A pipe that
// cannot be opened gives an empty string, just like a command that prints nothing, and the exit
// status is not looked at.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

// Looks through the latest 100 actions whoever made them, so the tests that count these lines rely
// on a log with no earlier trash_file entries.
std::vector<VantorStore::Action> trashLines() {
    std::vector<VantorStore::Action> found;
    for (const VantorStore::Action& a : VantorStore::recentActions(100)) {
        if (a.kind == "trash_file") found.push_back(a);
    }
    return found;
}

bool shows(const QWidget& view, const QString& text) {
    for (const QLabel* l : view.findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if the view did, so the answer does not
        // depend on the view's own window. The text must match in full.
        if (l->text() == text && l->isVisibleTo(&view)) return true;
    }
    return false;
}

QWidget* row(const QWidget& view, const std::string& path) {
    // A row is found by its object name, which is the full path of its file. Null means that no
    // visible row is left for it.
    for (QWidget* w : view.findChildren<QWidget*>(QString::fromStdString(path))) {
        if (w->isVisibleTo(&view)) return w;
    }
    return nullptr;
}

QToolButton* trashButton(const QWidget& row) {
    for (QToolButton* b : row.findChildren<QToolButton*>()) {
        // The button is known by its tooltip, so new wording there makes this return null.
        if (b->toolTip() == QStringLiteral("В Корзину")) return b;
    }
    return nullptr;
}

TEST(DiskUsageTrash, ABigFileGoesToTheHomeTrashWithOneLogLine) {
    const fs::path folder = scratch("big");
    const fs::path file = folder / "film.mkv";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the click.
    std::ofstream(file) << std::string(300'000, 'x');
    const DiskUsage::Volume v = volume(folder.string(), "Scratch");
    Scene scene({v}, [] {
        DiskUsageModel::Options o;
        o.trash = {};  // the real trash
        return o;
    }());
    DiskUsage::Report r = report(v, node(v.path, 300'000), scene.now);
    // The listed size is deliberately not the file's real 300,000 bytes: 3,435,973,837 / 1024³ is
    // 3.2, so the log line below shows that the size is taken from the report.
    r.bigFiles = {{file.string(), 3'435'973'837, std::nullopt}};
    scene.model->preview(r, {v}, DiskUsageModel::Tab::files);
    DiskUsageView view(*scene.model, {});
    view.show();

    QWidget* shown = row(view, file.string());
    ASSERT_NE(shown, nullptr);
    trashButton(*shown)->click();

    // Checked before any events are processed: the file has to be gone when the click returns.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(scene.model->trashed().contains(file.string()));
    EXPECT_TRUE(scene.sink->played.empty());
    // Asks a separate program whether the file can be found in the trash under its original path.
    // Its error output is discarded, so a missing command fails the check below with an empty
    // list.
    const std::string listed = run("trash-list 2>/dev/null");
    EXPECT_NE(listed.find(file.string()), std::string::npos) << listed;
    const std::vector<VantorStore::Action> lines = trashLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].actor, "owner");
    EXPECT_EQ(lines[0].name, "film.mkv");
    EXPECT_EQ(lines[0].detail, "3.2 ГБ · " + file.string());
    EXPECT_EQ(lines[0].pid, 0);
    // The row goes later than the file, through the event loop, so the test has to wait for it.
    EXPECT_TRUE(pumpUntil([&] { return row(view, file.string()) == nullptr; }));
    // The list is empty now, without the "no big files" line.
    EXPECT_FALSE(shows(view, QStringLiteral("Файлов крупнее 200 МБ нет.")));
}

TEST(DiskUsageTrash, AFailingTrashBeepsOnceAndKeepsTheRow) {
    // The file went away after the walk listed it.
    const fs::path folder = scratch("gone");
    const fs::path file = folder / "disk.img";
    const DiskUsage::Volume v = volume(folder.string(), "Scratch");
    Scene scene({v}, [] {
        DiskUsageModel::Options o;
        o.trash = {};
        return o;
    }());
    DiskUsage::Report r = report(v, node(v.path, 4), scene.now);
    // The path is listed but never created, so the real trash has nothing to move.
    r.bigFiles = {{file.string(), 250'000'000, std::nullopt}};
    scene.model->preview(r, {v}, DiskUsageModel::Tab::files);
    DiskUsageView view(*scene.model, {});
    view.show();

    trashButton(*row(view, file.string()))->click();

    EXPECT_EQ(scene.sink->played, std::vector<std::string>{"beep"});
    EXPECT_TRUE(scene.model->trashed().empty());
    // A failed move leaves no trace in the log, which records what was done and not what was
    // tried.
    EXPECT_TRUE(trashLines().empty());
    // Lets queued updates run first; without this the row could still be there simply because its
    // removal had not happened yet.
    pumpQueued();
    EXPECT_NE(row(view, file.string()), nullptr);
}

TEST(DiskUsageStop, AStoppedWalkShowsItsPartialReportMarkedNotToTheEnd) {
    const fs::path folder = scratch("tree");
    // Four folders of 3,000 one-byte files, 12,000 in all, so that there is a real tree left to
    // walk when the stop comes.
    for (int d = 0; d < 4; ++d) {
        fs::create_directories(folder / std::to_string(d));
        for (int f = 0; f < 3000; ++f) std::ofstream(folder / std::to_string(d) / std::to_string(f)) << "x";
    }
    const DiskUsage::Volume v = volume(folder.string(), "Scratch");
    Scene scene({v});
    // The walk starts once the owner has pressed "Остановить", so it stops at its first look.
    scene.scan = [](const std::optional<std::string>& path, const DiskUsage::Volume& vol, const DiskUsage::Access& access,
                    double deadline, const std::shared_ptr<DiskUsage::Progress>& progress, const std::string& home) {
        EXPECT_TRUE(progress->cancelled());
        return DiskUsage::scan(path, vol, access, deadline, progress, home);
    };
    // The walk is queued and not run, which keeps the model scanning while the view is built;
    // otherwise there would be no stop button to press.
    scene.model->select(std::nullopt);
    DiskUsageView view(*scene.model, {});
    view.show();
    QPushButton* stop = nullptr;
    for (QPushButton* b : view.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Остановить") && b->isVisibleTo(&view)) stop = b;
    }
    ASSERT_NE(stop, nullptr);
    // Cancels the progress object that the held walk will receive; the work itself stays in the
    // list and runs next.
    stop->click();
    scene.held.runAll();
    ASSERT_TRUE(scene.model->report());
    // Stopping differs from being replaced by a later scan: the partial result is kept, both on
    // screen and in the cache, and marked as incomplete.
    EXPECT_FALSE(scene.model->report()->complete);
    EXPECT_FALSE(scene.model->reports().at(v.path).complete);
    // Gives the view a chance to show the new report before its labels are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(view, QStringLiteral("(не до конца)")));
}

}  // namespace DiskUsageOnDiskTestFile
