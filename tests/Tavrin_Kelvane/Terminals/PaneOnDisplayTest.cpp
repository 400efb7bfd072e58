// The pane on a real display: its text read over AT-SPI by a screen reader's library, and
// the selection put on PRIMARY and pasted back with the middle button. Run on a virtual
// display with a private bus (the suite's own test entry); skipped offscreen.

#include "Tavrin_Kelvane/Terminals/PaneFixture.hpp"
#include "TestFolder.hpp"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace paneOnDisplayTest {
namespace {

// Walks each application's tree depth first, at most 25 levels down, until it meets a terminal; an
// object that fails to answer counts as holding none. The text is printed last because it has line
// breaks of its own, and exit code 3 says that nothing was found.
const char* const reader = R"(import sys, pyatspi
def terminal(obj, depth=0):
    if obj is None or depth > 25:
        return None
    try:
        if obj.getRole() == pyatspi.ROLE_TERMINAL:
            return obj
        children = [obj.getChildAtIndex(i) for i in range(obj.childCount)]
    except Exception:
        return None
    for child in children:
        found = terminal(child, depth + 1)
        if found is not None:
            return found
    return None
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != sys.argv[1]:
        continue
    found = terminal(app)
    if found is not None:
        text = found.queryText()
        sys.stdout.write("NAME=%s\nCARET=%d\nCOUNT=%d\nTEXT=%s" % (found.name, text.caretOffset, text.characterCount, text.getText(0, -1)))
        sys.exit(0)
sys.exit(3)
)";

bool onDisplay() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Runs the reader while the event loop goes on (the application answers its questions).
QString readOverAtSpi(const std::string& script) {
    // Waiting for the process in one blocking call would stop the event loop, and the reader would
    // then wait for answers this very application has to give. The loop below handles events in
    // short slices instead.
    QProcess process;
    process.start("/usr/bin/python3", {QString::fromStdString(script), QCoreApplication::applicationName()});
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (process.state() != QProcess::NotRunning) {
        // The process is waited for after the kill, so it has ended before its QProcess object
        // goes away.
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A reader that found no terminal ends with a code other than zero and gives an empty string,
    // which the caller takes as "try again".
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

TEST(PaneOnDisplay, AScreenReaderReadsTheRowsAndTheCursor) {
    // The variable makes Qt offer its accessibility tree even when no screen reader is known to
    // run; without it the search could find nothing.
    if (!onDisplay() || qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        GTEST_SKIP() << "needs a display, a session bus and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1";
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
    TestFolder folder;
    const std::string script = (folder / "reader.py").string();
    std::ofstream(script) << reader;
    PaneFixture f("Kelvane Dark", 40, 6);
    f.pane->activateWindow();
    // No line break follows "$ ls", so the cursor stays right behind it, where the caret is
    // expected.
    f.output("\x1b]2;build log\x07hello from the pane\r\n$ ls");
    QString answer;
    QElapsedTimer clock;
    clock.start();
    // The application may not be on the accessibility bus at once, so the reader is started again
    // until it finds the terminal. The time is checked only between tries, so a last slow one can
    // run past the minute.
    while (clock.elapsed() < 60000) {
        answer = readOverAtSpi(script);
        if (answer.contains("TEXT=")) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    ASSERT_TRUE(answer.contains("TEXT=")) << "no terminal found over AT-SPI";
    EXPECT_TRUE(answer.contains("NAME=build log\n")) << answer.toStdString();
    // Six rows are joined by five line breaks, with none after the last. The first row has 19
    // characters and its break makes 20, so the caret behind the four of "$ ls" is at 24; the
    // whole text is 19 + 4 + 5 = 28 long.
    const QString text = "hello from the pane\n$ ls\n\n\n\n";
    EXPECT_TRUE(answer.endsWith("TEXT=" + text)) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QString("COUNT=%1\n").arg(text.size()))) << answer.toStdString();
    EXPECT_TRUE(answer.contains("CARET=24\n")) << answer.toStdString();
}

TEST(PaneOnDisplay, SelectionGoesToPrimaryAndTheMiddleButtonPastesIt) {
    if (!onDisplay()) GTEST_SKIP() << "needs a display with a PRIMARY selection";
    PaneFixture f;
    f.output("alpha beta gamma\r\n");
    QSizeF cell = f.pane->cellSize();
    // "alpha " fills columns 0 to 5, so 6.5 cell widths is the middle of the b in "beta", and the
    // double click takes that word.
    QPointF at(6.5 * cell.width(), 0.5 * cell.height());
    QMouseEvent press(QEvent::MouseButtonDblClick, at, f.pane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.pane.get(), &press);
    // The release ends the selecting, as it would with a real mouse, before PRIMARY is looked at.
    QMouseEvent release(QEvent::MouseButtonRelease, at, f.pane->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.pane.get(), &release);
    QElapsedTimer clock;
    clock.start();
    // The selection goes through the display server, so it may not be there at once; events are
    // handled until it is, for ten seconds at most.
    while (QApplication::clipboard()->text(QClipboard::Selection) != "beta" && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "beta");
    QMouseEvent middle(QEvent::MouseButtonPress, at, f.pane->mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.pane.get(), &middle);
    // Nothing was typed before, so these bytes come from the paste alone. Bracketed paste was
    // never switched on, hence no markers around them.
    EXPECT_EQ(f.sent, "beta");
}

}  // namespace
}  // namespace paneOnDisplayTest
