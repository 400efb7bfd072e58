// The pane's text for assistive technology: rows shown, trimmed, the insertion point at
// the cursor, line ranges, one pair of notices per burst, the label; its context menu
// without the mouse.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/Terminals/PaneFixture.hpp"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace paneAccessibilityTest {
namespace {

QAccessibleInterface* accessibleOf(HostTerminalView* pane) { return QAccessible::queryAccessibleInterface(pane); }

TEST(PaneAccessibility, TextOfTheRowsShownWithTheCursor) {
    PaneFixture f("Kelvane Dark", 40, 24);
    f.output("first row\r\nsecond   \x1b[2;12H");
    QAccessibleInterface* a = accessibleOf(f.pane.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Terminal);
    EXPECT_EQ(a->text(QAccessible::Name), "Терминал");
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    const QString expected = "first row\nsecond" + QString(22, '\n');
    EXPECT_EQ(t->text(0, -1), expected);
    EXPECT_EQ(t->characterCount(), expected.size());
    // the cursor stands after the row's trailing spaces: the end of the trimmed row
    EXPECT_EQ(t->cursorPosition(), 16);
    auto screen = f.pane->accessibilityScreen();
    EXPECT_EQ(screen.rangeForLine(1), (TerminalText::TextRange{10, 6}));
    EXPECT_EQ(screen.rangeForLine(-1).location, TerminalText::notFound);
    EXPECT_EQ(screen.rangeForLine(24).location, TerminalText::notFound);
    EXPECT_FALSE(screen.stringFor({10, 200}));

    f.output("\x1b]2;make test\x07");
    EXPECT_EQ(a->text(QAccessible::Name), "make test");
}

TEST(PaneAccessibility, ScrolledBackTheCursorIsAtTheEnd) {
    PaneFixture f("Kelvane Dark", 30, 4);
    std::string bytes;
    for (int i = 0; i < 20; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    f.output(bytes + "$ ");
    f.pane->scrollTo(10);
    QAccessibleTextInterface* t = accessibleOf(f.pane.get())->textInterface();
    QString text = t->text(0, -1);
    EXPECT_TRUE(text.startsWith("line 7\n")) << text.toStdString();
    EXPECT_EQ(t->cursorPosition(), text.size());
    f.pane->scrollTo(0);
    text = t->text(0, -1);
    EXPECT_TRUE(text.endsWith("\n$")) << text.toStdString();
    EXPECT_EQ(t->cursorPosition(), text.size());
}

TEST(PaneAccessibility, ABurstGivesOneNotice) {
    PaneFixture f;
    QCoreApplication::processEvents();
    int notices = 0;
    QObject::connect(f.pane.get(), &HostTerminalView::accessibilityChanged, [&] { ++notices; });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20; ++i) f.output("chunk " + std::to_string(i) + "\r\n");
    bool burstWithin = clock.elapsed() < 250;
    QElapsedTimer wait;
    wait.start();
    while (notices == 0 && wait.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (burstWithin) EXPECT_EQ(notices, 1);
    else EXPECT_GE(notices, 1);
    // the text is rebuilt after the burst
    EXPECT_TRUE(accessibleOf(f.pane.get())->textInterface()->text(0, -1).contains("chunk 19"));
}

// The context menu opens from the accessible action and the Menu key, at the left edge
// under the cursor's line, and the key does not reach the program.
TEST(PaneAccessibility, TheContextMenuOpensWithoutTheMouse) {
    PaneFixture f("Kelvane Dark", 40, 10);
    f.output("one\r\ntwo\r\nthree");  // the cursor on the third row
    std::vector<QPoint> menus;
    f.pane->links.contextMenu = [&](QPoint global) { menus.push_back(global); };
    const QPoint expected = f.pane->mapToGlobal(QPoint(20, f.pane->height() * 3 / 10));
    QAccessibleActionInterface* actions = accessibleOf(f.pane.get())->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    const std::function<void()> ways[] = {
        [&] { actions->doAction(QAccessibleActionInterface::showMenuAction()); },
        [&] { QTest::keyClick(f.pane.get(), Qt::Key_Menu); }};
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        ways[i]();
        ASSERT_TRUE(pumpUntil([&] { return menus.size() == i + 1; }));
        EXPECT_EQ(menus.back(), expected);
    }
    EXPECT_EQ(f.sent, "") << "the key that opens the menu is not typed";
}

}  // namespace
}  // namespace paneAccessibilityTest
