// The whole queue in its window: finished jobs read when shown, after a job ends and when
// a history file changes, never because a running job's figures changed; the simulator
// list's shutdowns with a fake xcrun; the main window as far as this build has it; and
// renders: build/tests/renders/queue-window-<light|dark>.png and queue-window-dark-he.png.

#include "QueueScene.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorList.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "TestFolder.hpp"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/inotify.h>

namespace queueViewTest {
namespace {

using namespace queueScene;

// Names are the last part of the folder and the label: a ticket from waiting("R", ...) in
// /work/app is listed as "app · build R".
bool showsFinished(const QueueView& view, const std::string& name) {
    const auto& rows = view.finishedRows();
    return std::any_of(rows.begin(), rows.end(), [&](const FinishedRows::Row& r) { return r.name == name; });
}

std::vector<VantorStore::Action> logged(const std::string& kind) {
    std::vector<VantorStore::Action> out;
    for (const VantorStore::Action& a : VantorStore::recentActions(100))
        if (a.kind == kind) out.push_back(a);
    return out;
}

// Opens of a file seen through inotify: nothing in this process or another reads it
// unseen.
class OpenWatch {
public:
    // Non-blocking, so that opens() can read until nothing is left and return. inotify watches the
    // file that stands at the path now, so the history has to be written before the watch is made.
    explicit OpenWatch(const std::vector<std::filesystem::path>& files) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& file : files) ::inotify_add_watch(fd_, file.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(fd_); }
    // Returns the total since construction, not the opens since the last call, so two results are
    // compared to learn whether anything was opened in between. Call it to collect the events;
    // nothing is counted in the background.
    int opens() {
        // The bytes are read as inotify_event structures in place, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                // The kernel may also report events that were not asked for, such as the end of a
                // watch, so the bit is tested before counting.
                if (event->mask & IN_OPEN) ++opens_;
                // Events vary in length: an optional name of len bytes follows the fixed part.
                // Stepping by the structure's size alone would land inside a name.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens_;
    }

private:
    int fd_;
    int opens_ = 0;
};

// Puts a script that does nothing but exit with the given status ahead of the real tool. Another
// call puts its folder in front of the earlier one, so the latest status wins. The change to PATH
// lasts for the rest of the process.
void fakeXcrun(const std::filesystem::path& folder, int status) {
    Files::createDirectories(folder);
    Files::writeAtomically(folder / "xcrun", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(folder / "xcrun", std::filesystem::perms::owner_all);
    const std::string path = folder.string() + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
}

SimLedger::Device device(const std::string& udid, const std::string& name, bool ai, bool inJob, std::uint64_t bytes) {
    return SimLedger::Device(udid, name, ai, std::nullopt, Clock::now(), Clock::now(), inJob, bytes);
}

}  // namespace

TEST(QueueView, AJobThatEndsWhileShownIsAmongTheFinishedWithinTwoPublishes) {
    Sleeper holder;
    Scene scene;
    storeTickets({running("R", 120, holder.pid()), waiting("W", 30, holder.pid())});
    QueueView view(*scene.monitor);
    view.show();
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(view.section()->model().rows.size(), 2u);
    EXPECT_TRUE(view.finishedRows().empty());

    // Ends R directly in the queue's files, without the view being told. The view can learn of it
    // only through the monitor's next publishes.
    JobQueue::finish("R", 0, false, std::nullopt, Clock::now(), std::nullopt);
    bool seen = false;
    // Two passes are allowed because the view may need one to notice that the job has gone. The
    // loop stops at the first pass that shows it.
    for (int i = 0; i < 2 && !seen; ++i) {
        ASSERT_TRUE(scene.pass());
        pumpQueued();
        seen = showsFinished(view, "app · build R");
    }
    EXPECT_TRUE(seen);
}

TEST(QueueView, PublishesThatOnlyChangeSilenceReadNoHistoryFile) {
    Sleeper holder;
    Scene scene;
    storeTickets({running("R", 120, holder.pid()), running("S", 600, holder.pid()), waiting("W", 30, holder.pid())});
    // R is finished before the view opens, so a history file is there to be watched and the view
    // has something to show from it.
    JobQueue::finish("R", 0, false, std::nullopt, Clock::now(), std::nullopt);
    const std::filesystem::path dir = JobQueue::directory();
    QueueView view(*scene.monitor);
    view.show();
    ASSERT_TRUE(scene.pass());
    pumpQueued();
    ASSERT_TRUE(showsFinished(view, "app · build R"));

    // Created after the view has made its first read, so that read is not counted.
    OpenWatch watch({JobQueue::historyURL(dir), JobQueue::weekHistoryURL(dir)});
    // A read made on purpose. Without it, a watch that saw nothing at all would make the equal
    // counts below pass.
    JobQueue::history(Clock::now());
    const int seen = watch.opens();
    ASSERT_GT(seen, 0);  // the watch sees a read
    for (int i = 1; i <= 100; ++i) {
        // A different silence in each round makes each pass publish a changed queue. The last is
        // 60 * 100 = 6000 seconds, which the row shows as 100 minutes.
        JobQueue::report("S", 60 * i, std::nullopt);
        ASSERT_TRUE(scene.pass());
    }
    pumpQueued();
    const std::vector<JobRows::Row>& rows = view.section()->model().rows;
    auto silent = std::find_if(rows.begin(), rows.end(), [](const JobRows::Row& r) { return r.id == "S"; });
    ASSERT_NE(silent, rows.end());
    EXPECT_EQ(silent->statusText, "молчит 100 мин");  // the publishes reached the view
    EXPECT_EQ(watch.opens(), seen);

    // A history file written by another process is read again at the next publish.
    JobQueue::appendHistory({QueueRecord(waiting("G", 50, holder.pid()), Clock::now(), QueueRecord::Result::gaveUp)},
                            Clock::now());
    ASSERT_TRUE(scene.pass());
    pumpQueued();
    EXPECT_TRUE(showsFinished(view, "app · build G"));
}

TEST(QueueView, TheEmptyQueueAndHistorySayNothingRanAndTheSimulatorsHide) {
    Scene scene;
    QueueView view(*scene.monitor);
    view.show();
    ASSERT_TRUE(scene.pass());
    pumpQueued();
    QStringList texts;
    // Collects what a screen reader would find on visible widgets. A section that exists but is
    // hidden gives no text, which is how the absent simulator heading is checked.
    for (QWidget* w : view.findChildren<QWidget*>())
        if (w->isVisibleTo(&view) && !w->accessibleName().isEmpty()) texts << w->accessibleName();
    EXPECT_TRUE(texts.contains("Сейчас"));
    EXPECT_TRUE(texts.contains("Очередь пуста. Когда ИИ запускает сборки, тесты или загрузки, они ждут здесь своей "
                               "очереди, чтобы не перегружать Mac."));
    EXPECT_TRUE(texts.contains("За последнюю неделю задач не было."));
    EXPECT_FALSE(texts.contains("Симуляторы"));
}

TEST(QueueView, ShuttingASimulatorDownLogsItAsTheOwnersOnlyWhenItWorked) {
    TestFolder bin;
    for (int status : {0, 1}) {
        SCOPED_TRACE(status);
        // A folder for each status, so the second script does not replace the first and is found
        // through its own place at the front of PATH.
        fakeXcrun(bin / std::to_string(status), status);
        int done = 0;
        SimulatorList list({device("U1", "iPhone 15", true, false, 3ull << 30), device("U2", "iPad", false, false, 1ull << 30)},
                           [&] { ++done; });
        list.show();
        QPushButton* button = list.shutDownButton("U1");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "Выключить");
        EXPECT_EQ(button->accessibleName(), "Выключить симулятор iPhone 15");
        const std::size_t before = logged("simulator_shutdown").size();
        button->click();
        // Read before the event loop turns again: the click has started the shutdown but its end
        // is not handled yet, so the device must still be marked busy.
        EXPECT_EQ(list.busy(), (std::set<std::string>{"U1"}));
        ASSERT_TRUE(pumpUntil([&] { return done == 1; }));
        EXPECT_TRUE(list.busy().empty());
        const std::vector<VantorStore::Action> shutdowns = logged("simulator_shutdown");
        if (status == 0) {
            ASSERT_EQ(shutdowns.size(), before + 1);
            EXPECT_EQ(shutdowns[0].actor, "owner");
            EXPECT_EQ(shutdowns[0].name, "iPhone 15");
            EXPECT_EQ(shutdowns[0].detail, "by the owner");
            EXPECT_EQ(shutdowns[0].pid, 0);
            EXPECT_EQ(list.failed(), std::nullopt);
        } else {
            // A failed shutdown must leave no entry, as the log would otherwise tell of something
            // that did not happen. The list keeps the device's name for its message instead.
            EXPECT_EQ(shutdowns.size(), before);
            EXPECT_EQ(list.failed(), "iPhone 15");
            pumpQueued();
            bool shown = false;
            for (QWidget* w : list.findChildren<QWidget*>())
                shown = shown || (w->accessibleName() == "Не выключился: iPhone 15" && w->isVisibleTo(&list));
            EXPECT_TRUE(shown);
        }
    }
}

TEST(QueueView, TheMainWindowShowsTheQueueAndTellsTheMonitorWhenTheOverviewIsWatched) {
    Scene scene;
    EXPECT_EQ(MainWindow::existing(), nullptr);  // nothing opens it at launch
    EXPECT_FALSE(scene.monitor->watching());
    MainWindow::show(*scene.monitor, MainSection::queue);
    ASSERT_NE(MainWindow::existing(), nullptr);
    EXPECT_TRUE(MainWindow::existing()->isVisible());
    EXPECT_NE(dynamic_cast<QueueView*>(MainWindow::existing()->content()), nullptr);
    EXPECT_FALSE(scene.monitor->watching());  // only the overview is watched
    // The overview is watched while it shows.
    MainWindow::show(*scene.monitor, MainSection::overview);
    EXPECT_EQ(MainWindow::existing()->section(), MainSection::overview);
    EXPECT_TRUE(scene.monitor->watching());
    // The trail's section shows the trail window over the monitor's keeper.
    MainWindow::show(*scene.monitor, MainSection::nettrail);
    EXPECT_EQ(MainWindow::existing()->section(), MainSection::nettrail);
    EXPECT_NE(dynamic_cast<NetTrailView*>(MainWindow::existing()->content()), nullptr);
    EXPECT_FALSE(scene.monitor->watching());
    MainWindow::show(*scene.monitor, MainSection::overview);
    // Closing ends the watching at once, while the window itself goes later through the event
    // loop. The two are therefore checked in different ways.
    MainWindow::existing()->close();
    EXPECT_FALSE(scene.monitor->watching());
    EXPECT_TRUE(pumpUntil([] { return MainWindow::existing() == nullptr; }));  // closing ends it
    MainWindow::show(*scene.monitor);
    // The monitor is told to end before it is destroyed. With the pointer then empty, the scene's
    // destructor skips its own call to willTerminate().
    scene.monitor->willTerminate();
    scene.monitor.reset();
    EXPECT_TRUE(pumpUntil([] { return MainWindow::existing() == nullptr; }));  // it went with its monitor
}

TEST(QueueView, Renders) {
    const QString folder = rendersFolder();
    Sleeper holder;
    const std::int32_t h = holder.pid();
    Scene scene;
    storeTickets({running("R1", 18 * 60, h),
                  with(running("R2", 6 * 60, h), [](QueueTicket& t) { t.folder = "/work/site"; t.label = "npm run e2e"; }),
                  with(waiting("W1", 4 * 60, h), [](QueueTicket& t) { t.waitReason = "memory"; }),
                  waiting("W2", 60, h)});
    ASSERT_TRUE(scene.pass());
    // Times are counted back from the end: ended 300 seconds ago after running 420 and waiting 90
    // means started 720 and created 810 seconds ago.
    auto record = [&](const std::string& label, const std::string& folder, QueueRecord::Result result, double endedAgo,
                      double ran, double waited) {
        QueueRecord r;
        r.id = label;
        r.label = label;
        r.folder = folder;
        r.ended = ago(endedAgo);
        r.started = ago(endedAgo + ran);
        r.created = ago(endedAgo + ran + waited);
        r.result = result;
        return r;
    };
    std::vector<QueueRecord> sample{
        record("swift build", "/work/app", QueueRecord::Result::done, 300, 420, 90),
        record("swift test", "/work/app", QueueRecord::Result::failed, 1800, 200, 10),
        record("npm ci", "/work/site", QueueRecord::Result::removed, 3600, 0, 0),
        record("xcodebuild test", "/work/ios", QueueRecord::Result::simulatorDown, 5400, 900, 400),
        record("cargo test", "/work/tool", QueueRecord::Result::timedOut, 90000, 7200, 0),
    };
    sample[1].status = 2;
    // The helper fills in a start time for all records, but this job was removed before it ran, so
    // the time is taken out again.
    sample[2].started.reset();
    const struct {
        bool dark;
        bool hebrew;
        const char* file;
    } looks[] = {{false, false, "/queue-window-light.png"}, {true, false, "/queue-window-dark.png"},
                 {true, true, "/queue-window-dark-he.png"}};
    // Must be in place before the views are built and stay until they are drawn, as their dates
    // and numbers depend on the locale. The right-to-left look changes the layout direction and
    // keeps this locale.
    const TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    {
        SimulatorList list({device("U1", "iPhone 15 Pro", true, true, 3ull << 30),
                            device("U2", "iPad Air (5th generation)", false, false, 1536ull << 20)},
                           [] {});
        list.setPalette(TavrinDesignTest::lightPalette());
        list.setAutoFillBackground(true);
        list.resize(420, list.sizeHint().height());
        EXPECT_TRUE(renderTo(list, folder + "/simulator-list-light.png"));
    }
    for (const auto& look : looks) {
        // The finished jobs are handed in, so the pictures show the sample's five results and not
        // what the test's history holds. The running and waiting rows still come from the monitor.
        QueueView view(*scene.monitor, sample);
        view.setPalette(look.dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        view.setLayoutDirection(look.hebrew ? Qt::RightToLeft : Qt::LeftToRight);
        view.resize(460, 640);
        view.show();
        EXPECT_TRUE(renderTo(view, folder + look.file));
    }
}

}  // namespace queueViewTest
