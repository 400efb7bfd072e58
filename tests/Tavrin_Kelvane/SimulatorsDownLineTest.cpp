// The simulator-service line: its texts, the probe (the real one, against a stand-in
// xcrun first on PATH), the restart behind its confirmation, calls that fail or finish
// after the line is gone, and its renders: build/tests/renders/simulators-down-line-<light|dark>.png
// and, laid out right to left, simulators-down-line-dark-he.png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Tavrin_Kelvane/Queue/SimulatorsDownLine.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorsDownText.hpp"

#include "Platform/Files.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace simulatorsDownLineTest {
namespace {

using SimulatorsDownText::confirmation;
using SimulatorsDownText::outcome;

// The closing paragraph of each confirmation, kept once so that the tests compare against the same
// text.
const std::string restarts =
    "Служба запустится заново сама. Если она и после этого не ответит, причина, скорее всего, в simdiskimaged "
    "(работает от имени системы): тогда поможет перезагрузка Mac.";

TEST(SimulatorsDownText, TheConfirmationNamesJobsThenDevicesThenApps) {
    // With nobody using simulators the opening sentence is left out altogether, not shown with an
    // empty list.
    EXPECT_EQ(confirmation({}), restarts);
    EXPECT_EQ(confirmation({{}, {"App · test", "App · ui"}, {"Xcode"}}),
              "Сейчас симуляторами пользуются: App · test, App · ui, Xcode. Их запущенные тесты оборвутся, Xcode и "
              "Simulator потеряют устройства.\n\n" + restarts);
    // The braces give devices, then jobs, then apps, but the text puts the job before the device.
    // A change of field order would show here.
    EXPECT_EQ(confirmation({{"iPhone 15"}, {"App · test"}, {"Claude", "Simulator"}}),
              "Сейчас симуляторами пользуются: App · test, iPhone 15, Claude, Simulator. Их запущенные тесты "
              "оборвутся, Xcode и Simulator потеряют устройства.\n\n" + restarts);
}

// The detail matters just for the unavailable state, where it follows the colon. Without a detail
// the text stops right after the colon and its space.
TEST(SimulatorsDownText, TheOutcomeFollowsTheReturnedState) {
    const struct {
        SimHealth::State state;
        std::optional<std::string> detail;
        std::string shown;
    } cases[] = {
        {SimHealth::State::ok, std::nullopt, "Служба отвечает. Задачи с симулятором пойдут сами."},
        {SimHealth::State::notResponding, std::nullopt, "Служба по-прежнему не отвечает."},
        {SimHealth::State::unavailable, std::nullopt, "simctl недоступен: "},
        {SimHealth::State::unavailable, "cannot start xcrun", "simctl недоступен: cannot start xcrun"},
    };
    for (const auto& c : cases) {
        SimHealth health;
        health.state = c.state;
        health.detail = c.detail;
        EXPECT_EQ(outcome(health), c.shown);
    }
}

QPushButton* button(QWidget& line, const QString& title) {
    for (QPushButton* b : line.findChildren<QPushButton*>()) {
        // Looks the button up by accessible name, so it does not depend on how the link draws its
        // words. Gives null when there is none, which the tests assert on where it matters.
        if (b->accessibleName() == title) return b;
    }
    return nullptr;
}

QPushButton* probeButton(QWidget& line) { return button(line, QStringLiteral("Проверить снова")); }
// The ellipsis is part of the name. The confirming button in the message box has the same word
// without it.
QPushButton* restartButton(QWidget& line) { return button(line, QStringLiteral("Перезапустить…")); }

QString headline(QWidget& line) {
    for (QLabel* l : line.findChildren<QLabel*>()) {
        if (l->text().startsWith(QStringLiteral("Служба симуляторов"))) return l->text();
    }
    return {};
}

SimHealth downSince(int hour, int minute) {
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    // Made in local time, and the headline shows local time too, so 14:05 comes out the same in
    // any time zone.
    const QDateTime at(QDate(2026, 3, 2), QTime(hour, minute));
    health.since = Clock::fromSecondsSince1970(double(at.toSecsSinceEpoch()));
    health.checked = Clock::now();
    return health;
}

TEST(SimulatorsDownLine, SaysSinceWhenTheServiceIsSilent) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    SimulatorsDownLine line;
    line.setValues(downSince(14, 5), {});
    EXPECT_EQ(headline(line), QStringLiteral("Служба симуляторов не отвечает с 14:05"));
    // A health with no start time leaves the place after "с" empty, and the rest of the sentence
    // stays.
    line.setValues(SimHealth(), {});
    EXPECT_EQ(headline(line), QStringLiteral("Служба симуляторов не отвечает с "));
    EXPECT_TRUE(
        line.toolTip().startsWith(QStringLiteral("Служба симуляторов (CoreSimulator) не ответила дважды подряд.")));
    ASSERT_TRUE(probeButton(line));
    EXPECT_EQ(probeButton(line)->toolTip(), QStringLiteral("Спросить службу симуляторов ещё раз (до 15 секунд)"));
    ASSERT_TRUE(restartButton(line));
}

// A link as drawn in a window of that direction, in an application that runs in it as a
// Hebrew run does.
QImage linkDrawn(Qt::LayoutDirection direction, const QString& title) {
    QGuiApplication::setLayoutDirection(direction);
    // Declared outside the block so that the frame and its line are gone before the application's
    // direction is put back.
    QImage picture;
    {
        QWidget frame;
        frame.setLayoutDirection(direction);
        auto* line = new SimulatorsDownLine(&frame);
        line->setValues(downSince(14, 5), {});
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        // One fixed width for both directions, so the two pictures can differ just in how the link
        // is drawn.
        frame.resize(440, frame.sizeHint().height());
        if (QPushButton* link = button(*line, title)) picture = link->grab().toImage();
    }
    // The direction is global to the application. Left at right to left, it would reach each test
    // that runs afterwards.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    return picture;
}

// The links' words read the same way in a right-to-left window: the ellipsis stays at
// the end of "Перезапустить…".
TEST(SimulatorsDownLine, TheLinksReadTheSameInARightToLeftApplication) {
    for (const QString& title : {QStringLiteral("Проверить снова"), QStringLiteral("Перезапустить…")}) {
        const QImage ltr = linkDrawn(Qt::LeftToRight, title);
        // Two null images compare equal, so a link that was not found has to fail here, before the
        // comparison.
        ASSERT_FALSE(ltr.isNull()) << title.toStdString();
        EXPECT_EQ(linkDrawn(Qt::RightToLeft, title), ltr) << title.toStdString();
    }
}

// A stand-in xcrun first on PATH: the probe that runs is the real one.
void xcrunOnPath(const TestFolder& bin, const std::string& script) {
    ASSERT_TRUE(Files::writeAtomically(bin / "xcrun", "#!/bin/sh\n" + script + "\n"));
    // A PATH search passes over a file that is not executable, and writing the file does not make
    // it so.
    ASSERT_EQ(::chmod((bin / "xcrun").c_str(), 0755), 0);
    ::setenv("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str(), 1);
}

TEST(SimulatorsDownLine, ProbingAgainShowsWhatTheServiceSaid) {
    TestFolder bin;
    SimulatorsDownLine line;
    line.setValues(downSince(9, 30), {});

    xcrunOnPath(bin, "exit 0");
    probeButton(line)->click();
    // Busy is set within the click itself, before the probe has had a chance to answer, so no
    // pumping is needed to see it.
    EXPECT_TRUE(line.busy());
    ASSERT_TRUE(pumpUntil([&] { return !line.busy(); }));
    EXPECT_EQ(line.after(), QStringLiteral("Служба отвечает. Задачи с симулятором пойдут сами."));
    EXPECT_TRUE(probeButton(line)->isVisibleTo(&line));

    ::setenv("PATH", bin.path().string().c_str(), 1);
    ASSERT_TRUE(Files::remove(bin / "xcrun"));
    probeButton(line)->click();
    EXPECT_EQ(line.after(), std::nullopt);  // cleared while it runs
    ASSERT_TRUE(pumpUntil([&] { return !line.busy(); }));
    EXPECT_EQ(line.after(), QStringLiteral("simctl недоступен: cannot start xcrun"));
}

// Calls of the test's own, each held until the test lets it go.
struct HeldCalls {
    // Atomic because the calls run off the test's thread while the test sets it. Until then each
    // call sleeps in steps of 2 ms, which keeps the line busy for as long as the test needs.
    std::atomic<bool> release{false};
    std::atomic<int> restarts{0};
    // Not atomic, so it is read just after the confirmation has appeared, when the call that
    // filled it has returned.
    std::vector<QueueTicket> seen;
    SimService::Users users;

    void wait() const {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The functions come in the order probe, users, restart. Each holds a pointer to this object,
    // which must therefore outlive any call still running.
    SimulatorsDownLine::Calls calls() {
        return {[this] {
                    wait();
                    return SimHealth();
                },
                [this](const std::vector<QueueTicket>& queue) {
                    wait();
                    seen = queue;
                    return users;
                },
                [this] {
                    wait();
                    ++restarts;
                    SimHealth still;
                    // Still silent after the restart, so the line has a result to show that
                    // differs from the plain success text.
                    still.state = SimHealth::State::notResponding;
                    return still;
                }};
    }
};

TEST(SimulatorsDownLine, RestartingAsksFirstNamingWhoUsesSimulators) {
    HeldCalls held;
    held.users = {{}, {"App · test"}, {"Xcode"}};
    SimulatorsDownLine line(nullptr, held.calls());
    QueueTicket ticket;
    ticket.id = "T1";
    line.setValues(downSince(9, 30), {ticket});

    restartButton(line)->click();
    EXPECT_TRUE(line.busy());
    EXPECT_FALSE(probeButton(line)->isVisibleTo(&line));
    EXPECT_TRUE(line.findChild<QProgressBar*>()->isVisibleTo(&line));
    restartButton(line)->click();  // hidden while busy: a second count is not started
    // Up to here the count is held, so the busy state above was checked with no race. It stays
    // released for the rest of the test, and the second count below returns without a wait.
    held.release = true;
    ASSERT_TRUE(pumpUntil([&] { return line.confirmation() != nullptr; }));
    // Busy covers the counting, not the open question: the line is free again while the owner
    // decides.
    EXPECT_FALSE(line.busy());
    ASSERT_EQ(held.seen.size(), 1u);
    EXPECT_EQ(held.seen[0].id, "T1");
    QMessageBox* box = line.confirmation();
    EXPECT_EQ(box->text(), QStringLiteral("Перезапустить службу симуляторов?"));
    EXPECT_EQ(box->informativeText().toStdString(), confirmation(held.users));

    // The second button speaks Russian too, and is the default.
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Отмена"));
    box->defaultButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return line.confirmation() == nullptr; }));
    // Gives anything queued by the closing box a chance to run, so that a restart wrongly begun
    // would show in the checks below.
    pumpQueued();
    EXPECT_FALSE(line.busy());  // no restart began
    EXPECT_EQ(held.restarts, 0);
    EXPECT_EQ(line.after(), std::nullopt);

    restartButton(line)->click();
    ASSERT_TRUE(pumpUntil([&] { return line.confirmation() != nullptr; }));
    QPushButton* confirm = nullptr;
    for (QAbstractButton* b : line.confirmation()->buttons()) {
        // Found by role, not by text, so that the text can be checked on its own. Standard message
        // boxes hand out push buttons, which the cast relies on.
        if (line.confirmation()->buttonRole(b) == QMessageBox::DestructiveRole) confirm = static_cast<QPushButton*>(b);
    }
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), QStringLiteral("Перезапустить"));
    confirm->click();
    // Both conditions are needed: the counter goes up on the worker's side before the result has
    // reached the line, and the text is there once the line is no longer busy.
    ASSERT_TRUE(pumpUntil([&] { return held.restarts == 1 && !line.busy(); }));
    EXPECT_EQ(line.after(), QStringLiteral("Служба по-прежнему не отвечает."));
}

TEST(SimulatorsDownLine, AFailedCallBeepsAndChangesNothing) {
    // The users and restart functions are left empty, so this line can be probed but not
    // restarted.
    SimulatorsDownLine line(nullptr, {[]() -> SimHealth { throw std::runtime_error("store unreadable"); }, {}, {}});
    // Capture starts before the click and ends after the line is free, because the message is
    // written somewhere between the two. The whole output is compared, so any other line on stderr
    // would fail the test.
    testing::internal::CaptureStderr();
    probeButton(line)->click();
    ASSERT_TRUE(pumpUntil([&] { return !line.busy(); }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "tavrin-kelvane: the simulator service could not be reached: store unreadable\n");
    EXPECT_EQ(line.after(), std::nullopt);
    EXPECT_TRUE(probeButton(line)->isVisibleTo(&line));
}

TEST(SimulatorsDownLine, AResultAfterTheLineIsGoneIsDropped) {
    HeldCalls held;
    auto* line = new SimulatorsDownLine(nullptr, held.calls());
    probeButton(*line)->click();
    // Deleted while the probe is still held. Releasing it first could let the result arrive before
    // the line was gone, and the case would not be tested.
    delete line;  // the service answered meanwhile and the caller dropped the line
    held.release = true;
    // The worker reads held, a local of this test, so it has to finish before the test returns. It
    // also makes sure the result is already queued when the events are pumped.
    QThreadPool::globalInstance()->waitForDone();
    pumpQueued();  // the result arrives and finds no line
}

void render(bool dark, bool rightToLeft, const QString& file) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    QWidget host;
    host.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
    host.setAutoFillBackground(true);
    host.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto* layout = new QVBoxLayout(&host);
    // The margins are the host's, so the picture shows the line with some ground around it.
    layout->setContentsMargins(12, 10, 12, 10);
    auto* line = new SimulatorsDownLine(&host, {[] { return SimHealth(); }, {}, {}});
    layout->addWidget(line);
    line->setValues(downSince(14, 5), {});
    // Probed before the picture is taken, so the render includes the answer beneath the headline
    // and not just the line at rest.
    line->probe();
    ASSERT_TRUE(pumpUntil([&] { return !line->busy(); }));
    // The texts wrap, so the height is asked for at the very width the picture gets. This comes
    // after the probe because the answer adds to it.
    host.resize(440, host.heightForWidth(440));
    EXPECT_TRUE(TavrinDesignTest::saveDensePicture(host, file)) << file.toStdString();
}

TEST(SimulatorsDownLine, RendersLightAndDark) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    render(false, false, folder + "/simulators-down-line-light.png");
    render(true, false, folder + "/simulators-down-line-dark.png");
    // The same Russian words laid out right to left: render sets the Russian locale for each
    // picture, and just the direction changes here.
    render(true, true, folder + "/simulators-down-line-dark-he.png");
}

}  // namespace
}  // namespace simulatorsDownLineTest
