// The job list on screen: its rows' controls with their accessible names, the owner's
// run-now, remove, move and stop acting on the shared queue file from a thread of their
// own in the order pressed (while another process holds the queue's lock the window
// keeps drawing), the stop confirmation, and renders:
// build/tests/renders/queue-section-<light|dark>.png and health-details-<light|dark>.png.

#include "QueueLockHolder.hpp"
#include "Tavrin_Kelvane/AppLabels.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "QueueScene.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/ProcessSignals.hpp"
#include "Tavrin_Kelvane/Queue/HealthButton.hpp"
#include "Tavrin_Kelvane/Queue/HealthDetails.hpp"
#include "Tavrin_Kelvane/Queue/JobRowView.hpp"
#include "Tavrin_Kelvane/Queue/MoveJobMenu.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorsDownLine.hpp"
#include "Tavrin_Kelvane/Queue/StopJobButton.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace queueSectionTest {
namespace {

using namespace queueScene;

// Queue alone: no simulator health, an empty callback and no row limit. A section built from this
// has rows but no header or remainder button, so a test can go straight to the rows' controls.
QueueSection::Inputs inputsOf(std::vector<QueueTicket> queue) { return {std::move(queue), std::nullopt, false, {}, std::nullopt}; }

// Reads the stored queue back through the same two steps, current() then shown(), with one instant
// for both, so a ticket cannot be judged at two different times. Call it after storeTickets(), as
// it sees what the file holds at that moment.
std::vector<QueueTicket> shownQueue() {
    const Date now = Clock::now();
    return JobQueue::shown(JobQueue::current(now), now);
}

// Counts its paints: proof that the window kept drawing.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    // Draws nothing, it just counts. Qt merges update() calls made before the next paint into one
    // event, so this count may stay below the number of calls.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

TEST(QueueSection, RowsCarryTheirControlsWithAccessibleNames) {
    Sleeper holder;
    // Ages set the order: A was created 300 seconds ago and B 200, so A waits ahead of B.
    // running() adds 45 seconds of waiting before the start, so R was created 120 + 45 = 165
    // seconds ago.
    const QueueTicket r = running("R", 120, holder.pid()), a = waiting("A", 300, holder.pid()),
                      b = waiting("B", 200, holder.pid());
    int opened = 0;
    // The last value limits the rows to two of the three tickets: R and A get rows, and 3 - 2 = 1
    // is left for the remainder button checked below.
    QueueSection section({{r, a, b}, std::nullopt, true, [&] { ++opened; }, 2});
    section.show();

    JobRowView* rowR = section.row("R");
    ASSERT_NE(rowR, nullptr);
    ASSERT_NE(rowR->stopButton(), nullptr);
    EXPECT_TRUE(rowR->stopButton()->isVisible());
    EXPECT_EQ(rowR->stopButton()->accessibleName(), "Остановить: app · build R");
    EXPECT_EQ(rowR->stopButton()->toolTip(), "Остановить задачу: завершить её процессы и освободить очередь");
    // A row built for a running job has no waiting controls at all, hence null. This differs from
    // a waiting row that later starts to run: there the buttons stay and are hidden, as the end of
    // this test checks.
    EXPECT_EQ(rowR->runNowButton(), nullptr);
    EXPECT_EQ(rowR->moveMenu(), nullptr);

    JobRowView* rowA = section.row("A");
    ASSERT_NE(rowA, nullptr);
    EXPECT_EQ(rowA->runNowButton()->accessibleName(), "Запустить сейчас: app · build A");
    EXPECT_EQ(rowA->runNowButton()->toolTip(), "Запустить сейчас, не дожидаясь очереди");
    EXPECT_EQ(rowA->removeButton()->accessibleName(), "Убрать из очереди: app · build A");
    EXPECT_EQ(rowA->removeButton()->toolTip(), "Убрать из очереди");
    // B is hidden by the limit, yet it counts: A has a move menu.
    EXPECT_EQ(section.row("B"), nullptr);
    ASSERT_NE(rowA->moveMenu(), nullptr);
    EXPECT_EQ(rowA->moveMenu()->accessibleName(), "Поменять место в очереди: app · build A");
    EXPECT_EQ(rowA->moveMenu()->toolTip(), "Поменять место в очереди");
    // A stands first among the waiting jobs, so it has nowhere to go upwards, while B behind it
    // leaves room downwards. The running R is not a place to move past, or the first two entries
    // would be enabled.
    const struct {
        JobQueue::Move move;
        const char* title;
        bool enabled;
    } items[] = {{JobQueue::Move::first, "В начало очереди", false},
                 {JobQueue::Move::up, "Выше", false},
                 {JobQueue::Move::down, "Ниже", true},
                 {JobQueue::Move::last, "В конец очереди", true}};
    for (const auto& item : items) {
        QAction* action = rowA->moveMenu()->action(item.move);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), item.title);
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.title;
    }

    // The header and the remainder open the whole queue.
    const QList<QPushButton*> buttons = section.findChildren<QPushButton*>();
    // Exactly two push buttons also means that the rows' own controls are not QPushButtons and
    // that the simulator line has no remedies yet. The indexes below rely on the header being
    // created before the remainder.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Очередь ИИ (3) ›");
    EXPECT_EQ(buttons[0]->toolTip(), "Все ridero RE: идут, ждут и завершённые");
    EXPECT_EQ(buttons[1]->text(), "Ещё 1");
    buttons[0]->click();
    buttons[1]->click();
    EXPECT_EQ(opened, 2);

    // The simulator-service line's slot shows while the service is judged down.
    EXPECT_FALSE(section.simulatorsLine()->isVisibleTo(&section));
    SimHealth down;
    down.state = SimHealth::State::notResponding;
    // The verdict needs a fresh check time to count. With the same state but a check 600 seconds
    // old, the line is hidden again further down, so a stale answer does not keep the warning on
    // screen.
    down.checked = Clock::now();
    section.setInputs({{r, a, b}, down, true, [&] { ++opened; }, 2}, Clock::now());
    EXPECT_TRUE(section.simulatorsLine()->isVisibleTo(&section));
    // The slot holds the line with its two remedies, one line for the whole outage.
    const QList<SimulatorsDownLine*> lines = section.simulatorsLine()->findChildren<SimulatorsDownLine*>();
    ASSERT_EQ(lines.size(), 1);
    QStringList remedies;
    for (const QPushButton* button : lines[0]->findChildren<QPushButton*>()) remedies << button->text();
    EXPECT_TRUE(remedies.contains("Проверить снова")) << remedies.join('|').toStdString();
    EXPECT_TRUE(remedies.contains("Перезапустить…")) << remedies.join('|').toStdString();
    // The same outage given a second time must reuse the line already in the slot. Adding one at
    // each update would leave two here.
    section.setInputs({{r, a, b}, down, true, [&] { ++opened; }, 2}, Clock::now());
    EXPECT_EQ(section.simulatorsLine()->findChildren<SimulatorsDownLine*>().size(), 1);
    down.checked = ago(600);
    section.setInputs({{r, a, b}, down, true, [&] { ++opened; }, 2}, Clock::now());
    EXPECT_FALSE(section.simulatorsLine()->isVisibleTo(&section));

    // A new queue: A runs now, so its row trades its buttons for the stop button.
    section.setInputs({{with(a, [](QueueTicket& t) { t.state = QueueTicket::State::running; t.started = Clock::now(); }), b},
                       std::nullopt, false, {}, std::nullopt},
                      Clock::now());
    EXPECT_EQ(section.row("R"), nullptr);
    EXPECT_EQ(section.row("A"), rowA);  // the same row, changed in place
    EXPECT_TRUE(rowA->stopButton()->isVisibleTo(&section));
    // These pointers are still valid: the waiting controls were hidden, not destroyed, when the
    // row changed over to running.
    EXPECT_FALSE(rowA->runNowButton()->isVisibleTo(&section));
    EXPECT_FALSE(rowA->moveMenu()->isVisibleTo(&section));
    // No events are pumped after setInputs(), so the header and remainder buttons must be out of
    // the widget tree by the time it returns. A deferred deletion alone would still leave them to
    // be found here.
    EXPECT_TRUE(section.findChildren<QPushButton*>().isEmpty());
}

TEST(QueueSection, ControlsChangeTheQueueFileAndLogNothing) {
    // The holder's process has to outlive the checks, as a ticket counts as live through it.
    // Declared first, it is destroyed last, after the section.
    Sleeper holder;
    storeTickets({waiting("A", 300, holder.pid()), waiting("B", 200, holder.pid()), waiting("C", 100, holder.pid())});
    // One entry is written first so that the comparison at the end has real text on both sides.
    // fileText() gives an empty string for a file it cannot read, and two missing files would
    // compare equal.
    VantorStore::log({Clock::now(), "vantor", "guard_paused", 1, "x", "before"});
    const std::string log = fileText(VantorStore::actionsFile());
    QueueSection section(inputsOf(shownQueue()));
    section.show();

    // The menu is not opened; its action is triggered directly. QAction ignores trigger() while
    // disabled, so the move must be one the row allows: C has A and B ahead of it and can go
    // first.
    section.row("C")->moveMenu()->action(JobQueue::Move::first)->trigger();
    section.row("A")->runNowButton()->click();
    section.row("B")->removeButton()->click();
    // The presses are carried out on another thread, so the file may be read only after the
    // pending count is back at zero.
    ASSERT_TRUE(controlsDone());

    const std::vector<QueueTicket> stored = JobQueue::load();
    // Relies on all three tickets still being stored. Removing a waiting job marks its ticket
    // cancelled and leaves it in the file, which is why B can be looked up as well.
    auto find = [&](const std::string& id) { return *std::find_if(stored.begin(), stored.end(), [&](auto& t) { return t.id == id; }); };
    EXPECT_TRUE(find("A").forced);
    EXPECT_TRUE(find("B").cancelled);
    EXPECT_TRUE(find("C").rank.has_value());
    EXPECT_EQ(fileText(VantorStore::actionsFile()), log);
}

TEST(QueueSection, MovesRefreshTheSharedMonitorAtOnce) {
    Sleeper holder;
    Scene scene;
    storeTickets({waiting("A", 300, holder.pid()), waiting("B", 200, holder.pid())});
    // The tickets are stored before the pass because the monitor learns of them by sampling.
    // Without it, jobQueue() would not yet hold A and B for the section to be built from.
    ASSERT_TRUE(scene.pass());
    ASSERT_EQ(idsOf(scene.monitor->jobQueue()), (std::vector<std::string>{"A", "B"}));
    QueueSection section(inputsOf(scene.monitor->jobQueue()));
    // Taken after the pass, so that an equal count at the end means the new order reached the
    // monitor without another snapshot being published.
    const int publishes = scene.publishes;
    section.row("B")->moveMenu()->action(JobQueue::Move::up)->trigger();
    ASSERT_TRUE(controlsDone());
    EXPECT_EQ(idsOf(scene.monitor->jobQueue()), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(scene.publishes, publishes);  // without a pass
}

// Another process holds the queue's lock until the test lets it go: the presses wait for
// it off the GUI thread, the window keeps drawing, and they are carried out in the order
// pressed.
TEST(QueueSection, PressesWaitForTheLockInOrderWhileTheWindowDraws) {
    Sleeper holder;
    storeTickets({waiting("A", 300, holder.pid()), waiting("B", 200, holder.pid()), waiting("C", 100, holder.pid())});
    // Taken after the tickets are stored. From here until letGo() reading must not need the lock:
    // shownQueue() and load() run on this very thread while the other process holds it, and would
    // otherwise block the test.
    QueueLockHolder other(JobQueue::lockURL(JobQueue::directory()), 600);
    ASSERT_GT(other.pid(), 0);

    QueueSection section(inputsOf(shownQueue()));
    PaintCounter canvas;
    canvas.resize(20, 20);
    canvas.show();
    section.show();
    int ticks = 0;
    // Declared after the counter and the canvas, so it is destroyed before them and its callback
    // cannot touch either once it is gone.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        canvas.update();
    });
    // At one tick in 10 milliseconds, more than 20 ticks take about a fifth of a second of turning
    // loop, which a GUI thread blocked on the lock could not deliver.
    timer.start(10);

    section.row("A")->runNowButton()->click();
    section.row("C")->moveMenu()->action(JobQueue::Move::up)->trigger();     // A, C, B
    section.row("B")->moveMenu()->action(JobQueue::Move::first)->trigger();  // B, A, C
    // The loop keeps turning and the window keeps drawing while the presses wait.
    EXPECT_TRUE(pumpUntil([&] { return ticks > 20 && canvas.paints > 10; }))
        << ticks << " ticks, " << canvas.paints << " paints";
    // A press counts as pending until it has been carried out, so the one already waiting for the
    // lock is included: three pressed, none done.
    EXPECT_EQ(QueueControls::shared().pending(), 3);
    // A was stored first, so it is the ticket at index 0. It must still be unforced, since no
    // press may write before the lock is free.
    EXPECT_FALSE(JobQueue::load()[0].forced);
    other.letGo();
    ASSERT_TRUE(controlsDone());
    // Starts at a value that a normal exit does not give, so the check for 0 passes only if
    // ended() really filled in the holder's exit status.
    int status = -1;
    EXPECT_TRUE(pumpUntil([&] { return other.ended(&status); }));
    EXPECT_EQ(status, 0);

    const std::vector<QueueTicket> stored = JobQueue::load();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(std::find_if(stored.begin(), stored.end(), [](auto& t) { return t.id == "A"; })->forced);
    // The forced A leaves the waiting order; B was put first after C was moved up.
    std::vector<QueueTicket> line;
    for (const QueueTicket& t : stored)
        if (!t.forced) line.push_back(t);
    // The file's order is not the waiting order: that comes from the comparison, which takes moves
    // into account. With just C's move the line would read C, B; B's move to the front makes it B,
    // C.
    std::sort(line.begin(), line.end(), JobQueue::inQueueOrder);
    EXPECT_EQ(idsOf(line), (std::vector<std::string>{"B", "C"}));
}

TEST(QueueSection, ACoreErrorBeepsAndChangesNothing) {
    Sleeper holder;
    storeTickets({waiting("A", 300, holder.pid())});
    const std::string before = fileText(JobQueue::queueURL(JobQueue::directory()));
    // The lock file cannot be opened: a folder stands in its place.
    const std::filesystem::path lock = JobQueue::lockURL(JobQueue::directory());
    // Opening a folder for writing fails whatever the user's rights are, so the error is certain.
    // The ticket is stored earlier, while the lock file can still be opened, and the file's text
    // is kept for comparison.
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    // An instance of the test's own, so the beep hook does not stay behind on the shared controls.
    // The wait below therefore looks at this object's pending count; controlsDone() watches the
    // shared one.
    QueueControls controls;
    int beeps = 0;
    controls.setBeep([&] { ++beeps; });
    controls.runNow("A");
    ASSERT_TRUE(pumpUntil([&] { return controls.pending() == 0; }));
    // A failed press also leaves the pending count, or the wait above would time out, and it gives
    // one beep for the one press.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(fileText(JobQueue::queueURL(JobQueue::directory())), before);
}

TEST(QueueSection, CancellingTheStopLeavesTheQueueAsItWas) {
    Sleeper holder;
    storeTickets({running("R", 60, holder.pid()), waiting("W", 10, holder.pid())});
    const std::string before = fileText(JobQueue::queueURL(JobQueue::directory()));
    QueueSection section(inputsOf(shownQueue()));
    section.show();
    StopJobButton* stop = section.row("R")->stopButton();
    // click() returns while the question is still open, so the dialog does not run a loop of its
    // own inside the click. That is why the test can take it from asking() and press its buttons.
    stop->click();
    QMessageBox* asking = stop->asking();
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(asking->text(), "Остановить «app · build R»?");
    EXPECT_EQ(asking->informativeText(), "Будут завершены процессы этой задачи, а очередь пойдёт дальше. Агент, который её "
                                         "запустил, увидит, что команда оборвана.");
    QAbstractButton* cancel = nullptr;
    // Found by role, so the test does not depend on the wording of the cancel button. The
    // confirming test looks for its button by text instead.
    for (QAbstractButton* b : asking->buttons())
        if (asking->buttonRole(b) == QMessageBox::RejectRole) cancel = b;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // The button lets go of its dialog through the event loop, not within the click, so this has
    // to be waited for before the queue is compared.
    EXPECT_TRUE(pumpUntil([&] { return stop->asking() == nullptr; }));
    EXPECT_EQ(QueueControls::shared().pending(), 0);
    EXPECT_EQ(fileText(JobQueue::queueURL(JobQueue::directory())), before);
    EXPECT_TRUE(JobQueue::history(Clock::now()).empty());
}

TEST(QueueSection, ConfirmingTheStopEndsTheJobAndKillsWhatIgnoresTermAfterThreeSeconds) {
    // The child's pid is known only inside the holder's process, which shares no memory with the
    // test after the fork. The pipe carries it back.
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    // The holder runs the command itself; its child ignores TERM.
    LiveChild holder([&] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGTERM, SIG_IGN);
            pauseForever();
        }
        // A pid is far smaller than what a pipe writes in one piece, so a short count means
        // failure. _exit() leaves without running the exit handlers that the forked process
        // inherited from the test.
        if (::write(pids[1], &child, sizeof child) != sizeof child) ::_exit(1);
        pauseForever();
    });
    pid_t child = 0;
    // Blocks until the holder has written, so from here on the child exists and its pid is known.
    ASSERT_EQ(::read(pids[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(pids[0]);
    ::close(pids[1]);
    // A pid can be reused after a process ends, so the start time is kept beside it and both are
    // passed to alive() later. Zero stands for a start time that could not be read and stops the
    // test.
    const std::uint64_t childTicks = ProcessSignals::startTicks(child).value_or(0);
    ASSERT_NE(childTicks, 0u);

    Sleeper other;
    // R is held by the process that runs the command, so stopping R has to end that process. W has
    // a holder of its own, which the stop must leave running for W to remain in the queue.
    storeTickets({with(running("R", 60, holder.pid()), [](QueueTicket& t) { t.runsCommand = true; }),
                  waiting("W", 10, other.pid())});
    VantorStore::log({Clock::now(), "vantor", "guard_paused", 1, "x", "before"});
    const std::string log = fileText(VantorStore::actionsFile());
    QueueSection section(inputsOf(shownQueue()));
    section.show();
    StopJobButton* stop = section.row("R")->stopButton();
    stop->click();
    ASSERT_NE(stop->asking(), nullptr);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* b : stop->asking()->buttons())
        if (b->text() == "Остановить") confirm = b;
    ASSERT_NE(confirm, nullptr);
    // Read before the click, so the measured span cannot come out shorter than the real one
    // between the TERM and the kill. The monotonic clock is not moved by changes to the system
    // time.
    const double confirmed = Clock::monotonicSeconds();
    confirm->click();
    ASSERT_TRUE(controlsDone());

    // A stopped running job leaves the file altogether and goes to the history as removed, unlike
    // a waiting one, whose ticket stays and is marked cancelled.
    EXPECT_EQ(idsOf(JobQueue::load()), (std::vector<std::string>{"W"}));
    const std::vector<QueueRecord> history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, "R");
    EXPECT_EQ(history[0].result, QueueRecord::Result::removed);
    EXPECT_EQ(fileText(VantorStore::actionsFile()), log);  // a stop logs nothing
    // 128 + SIGTERM is 143, so the holder ended on the polite signal. A holder that had to be
    // killed would give 128 + 9 = 137.
    EXPECT_EQ(holder.wait(), 128 + SIGTERM);
    EXPECT_TRUE(pumpUntil([&] { return !ProcessSignals::alive(child, childTicks); })) << "still running";
    // The rest is killed only when its three seconds after the TERM are up.
    EXPECT_GE(Clock::monotonicSeconds() - confirmed, 3.0) << "killed before the three seconds";
}

TEST(QueueSection, HealthButtonOpensItsDetailsUnderIt) {
    Health health;
    health.score = 72;
    // The score is shown as given, not worked out from the deductions: 100 - 20 would be 80, yet
    // the label says 72. The one entry here is the 1 in the accessible name.
    health.deductions = {{20, "Swap in use", "Используется своп", std::nullopt}};
    HealthButton button(health);
    button.show();
    EXPECT_EQ(button.accessibleName(), "Здоровье 72 · замечаний: 1");
    EXPECT_EQ(button.toolTip(), "Что снижает здоровье Mac");
    EXPECT_FALSE(button.shown());
    button.click();
    ASSERT_TRUE(button.shown());
    EXPECT_TRUE(button.popup()->isVisible());
    // Qt::Popup is several bits, among them the one for a plain window. Testing for any non-zero
    // overlap would pass for an ordinary window, so the whole mask is compared.
    EXPECT_EQ(button.popup()->windowFlags() & Qt::Popup, Qt::Popup);
    button.popup()->close();
    EXPECT_TRUE(pumpUntil([&] { return !button.shown(); }));
}

// A waiting row whose reason wraps under it keeps its buttons as large as the rows
// around it, at any width the section is given.
TEST(QueueSection, AWaitingRowWithAReasonKeepsItsButtonsWhole) {
    Sleeper holder;
    // B is the yardstick: it waits in the same section without a reason, so its buttons show the
    // size that A's must have. Four tickets under a limit of five all get rows.
    std::vector<QueueTicket> queue{running("R", 120, holder.pid()), with(waiting("A", 300, holder.pid()), [](QueueTicket& t) {
                                       t.waitReason = "running";
                                       t.waitCount = 1;
                                   }),
                                   waiting("B", 200, holder.pid()), waiting("C", 100, holder.pid())};
    for (const int width : {240, 300, 380, 520}) {
        SCOPED_TRACE(std::to_string(width) + " wide");
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        auto* section = new QueueSection({queue, std::nullopt, true, [] {}, 5}, &frame);
        column->addWidget(section);
        // The stretch takes the spare height of the 600 high frame, so the section is not pulled
        // taller than it needs and its rows keep their natural height.
        column->addStretch(1);
        // Lets show() run the layout and polish as for a real window without putting one on the
        // screen. The posted layout events still have to be pumped before sizes are read.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.resize(width, 600);
        frame.show();
        pumpQueued();
        JobRowView* reasoned = section->row("A");
        JobRowView* plain = section->row("B");
        ASSERT_TRUE(reasoned && plain);
        ASSERT_TRUE(reasoned->runNowButton() && plain->runNowButton());
        const std::vector<std::pair<const QWidget*, const QWidget*>> buttons{
            {reasoned->runNowButton(), plain->runNowButton()},
            {reasoned->moveMenu(), plain->moveMenu()},
            {reasoned->removeButton(), plain->removeButton()}};
        for (const auto& [mine, theirs] : buttons) {
            ASSERT_TRUE(mine && theirs);
            EXPECT_EQ(mine->size(), theirs->size()) << labelFit::describe(*mine);
            // Equal sizes alone would also hold if the buttons of both rows were squeezed alike,
            // so each is measured against its own size hint too.
            EXPECT_GE(mine->height(), mine->sizeHint().height()) << labelFit::describe(*mine);
            EXPECT_GE(mine->width(), mine->sizeHint().width()) << labelFit::describe(*mine);
        }
    }
}

// The details are 260 wide, and wider where a larger text needs it: the title is never
// cut, the reasons wrap beside their points (build/tests/renders/health-details-x<scale>.png).
TEST(QueueSection, HealthDetailsGrowWithTheirTextAtTextScalesUpToOneAndAHalf) {
    Health health;
    health.score = 99;
    health.deductions = {{1, "Swap in use", "Используется своп: 3,2 ГБ, система может притормаживать", std::nullopt}};
    // Scaled from the desktop's standard size, which the tests' own font is a little under.
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE("x" + std::to_string(scale));
        // The factor is relative to the application's current font. If the standard size were 12
        // points and that font 10, a scale of 1.5 would give 1.8, hence 18 points. It is set
        // before the button is built and outlives it.
        const TextScaled text(scale * TavrinDesign::defaultFontPoints / QApplication::font().pointSizeF());
        HealthButton button(health);
        button.show();
        button.click();
        ASSERT_TRUE(button.shown());
        const auto* details = button.popup()->findChild<HealthDetails*>();
        ASSERT_TRUE(details);
        EXPECT_GE(details->geometry().width(), HealthDetails::width);
        if (scale == 1.0) {
            // At the standard size the width must be exact, so growth for larger text cannot hide
            // a popup that is too wide from the start.
            EXPECT_EQ(details->geometry().width(), HealthDetails::width);
        }
        // The lines have no meta-object of their own: found among all widgets by their type.
        for (const QWidget* widget : details->findChildren<const QWidget*>())
            if (const auto* line = dynamic_cast<const QueueWidgets::LineText*>(widget)) {
                EXPECT_GE(line->width(), line->sizeHint().width()) << labelFit::describe(*line);
            }
        appLabels::expectWhole(*details, "health details");
        EXPECT_TRUE(renderTo(*button.popup(), rendersFolder() + QStringLiteral("/health-details-x%1.png").arg(std::lround(scale * 100))));
        button.popup()->close();
        EXPECT_TRUE(pumpUntil([&] { return !button.shown(); }));
    }
}

TEST(QueueSection, Renders) {
    const QString folder = rendersFolder();
    Sleeper holder;
    const std::int32_t h = holder.pid();
    SimHealth down;
    down.state = SimHealth::State::notResponding;
    down.checked = Clock::now();
    down.since = Clock::now() - std::chrono::minutes(12);
    // Six tickets against the limit of five below, so the picture also has the remainder button.
    // They cover a plain run, a silent one, one whose runner is lost, and waits with a reason,
    // with a need for simulators and with neither.
    const std::vector<QueueTicket> queue{
        running("R1", 25 * 60, h),
        with(running("R2", 14 * 60, h), [](QueueTicket& t) { t.silentSeconds = 11 * 60; t.label = "swift test --parallel"; }),
        with(running("R3", 3 * 60, h), [](QueueTicket& t) {
            t.runnerName = "Studio";
            t.remoteState = RemoteState::lost;
            t.folder = "/work/site";
        }),
        with(waiting("W1", 7 * 60, h), [](QueueTicket& t) {
            t.waitReason = "running";
            t.waitCount = 3;
        }),
        with(waiting("W2", 2 * 60, h), [](QueueTicket& t) { t.needs = std::vector<std::string>{"simulator"}; }),
        waiting("W3", 30, h),
    };
    Health health;
    health.score = 78;
    health.deductions = {{12, "Swap in use", "Используется своп: 3,2 ГБ", std::nullopt},
                         {10, "CPU hot", "Процессор горячий: 92 °C", std::nullopt}};
    for (bool dark : {false, true}) {
        QueueSection section({queue, down, true, [] {}, 5});
        section.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        // Without this the widget leaves its background unpainted, and the dark text colours would
        // be drawn on whatever the picture started with. The frame around the health details has
        // it for the same reason.
        section.setAutoFillBackground(true);
        section.setFixedWidth(420);
        section.adjustSize();
        EXPECT_TRUE(renderTo(section, folder + (dark ? "/queue-section-dark.png" : "/queue-section-light.png")));

        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        auto* details = new HealthDetails(health, &frame);
        details->adjustSize();
        // The details get their natural size first and the frame then takes it, so the picture has
        // no empty margin and cuts nothing off.
        frame.resize(details->size());
        EXPECT_TRUE(renderTo(frame, folder + (dark ? "/health-details-dark.png" : "/health-details-light.png")));
    }
}

}  // namespace queueSectionTest
