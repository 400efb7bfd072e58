/*
 * Exposes a terminal pane to screen readers and similar tools through Qt's accessibility classes.
 * Once install() has run, Qt calls the factory with an object's class name and gets a
 * PaneAccessible for a pane. The text, cursor, length and geometry answers are read from the
 * pane's accessibilityScreen() at each call and nothing is cached here, so an offset is meaningful
 * only for the screen it was taken from.
 */
#include "Tavrin_Kelvane/Terminals/PaneAccessible.hpp"

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"

#include <algorithm>

namespace {

// A null result tells Qt that this factory does not serve the object, so other factories can still
// answer for it.
QAccessibleInterface* paneFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("HostTerminalView") && object != nullptr && object->isWidgetType())
        return new PaneAccessible(static_cast<HostTerminalView*>(object));
    return nullptr;
}

}  // namespace

PaneAccessible::PaneAccessible(HostTerminalView* pane) : QAccessibleWidget(pane, QAccessible::Terminal) {}

void PaneAccessible::install() {
    // The static's initializer runs on the first call only, so calling install() again registers
    // nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(paneFactory);
        return true;
    }();
    (void)installed;
}

// The constructor takes only a HostTerminalView, which is what makes this downcast valid.
HostTerminalView* PaneAccessible::pane() const { return static_cast<HostTerminalView*>(widget()); }

QString PaneAccessible::screenText() const { return QString::fromStdString(pane()->accessibilityScreen().text); }

QString PaneAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return pane()->hostTitle.empty() ? QStringLiteral("Терминал") : QString::fromStdString(pane()->hostTitle);
    case QAccessible::Value:
        return screenText();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State PaneAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.focusable = true;
    return s;
}

void* PaneAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The text interface is the second base class, so its address differs from the object's own;
    // the cast must adjust the pointer before it becomes a void*.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QStringList PaneAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    // The check keeps the action from being listed twice if the base class already offers it.
    if (!names.contains(QAccessibleActionInterface::showMenuAction())) names << QAccessibleActionInterface::showMenuAction();
    return names;
}

void PaneAccessible::doAction(const QString& actionName) {
    if (actionName == QAccessibleActionInterface::showMenuAction()) return pane()->showAccessibilityMenu();
    QAccessibleWidget::doAction(actionName);
}

// The owner's mouse selection is not reported.
void PaneAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int PaneAccessible::cursorPosition() const { return static_cast<int>(pane()->accessibilityScreen().cursor); }

QString PaneAccessible::text(int startOffset, int endOffset) const {
    QString all = screenText();
    // A negative or too large end means the end of the text. The end is settled first because it
    // is the upper bound for the start: with 10 characters, (4, -1) gives the last six, and (8, 3)
    // gives an empty string.
    if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int PaneAccessible::characterCount() const { return static_cast<int>(pane()->accessibilityScreen().length()); }

// Rows are as tall as the pane's rows and as wide as the pane: a range is found by its line.
QRect PaneAccessible::characterRect(int offset) const {
    const auto& screen = pane()->accessibilityScreen();
    auto line = screen.lineFor(offset);
    // A pane of fewer than two rows counts as one line filling its whole height.
    double height = pane()->rows() < 2 ? pane()->height() : pane()->cellSize().height();
    QRect local(0, static_cast<int>(static_cast<double>(line) * height), pane()->width(), static_cast<int>(height));
    return QRect(pane()->mapToGlobal(local.topLeft()), local.size());
}

int PaneAccessible::offsetAtPoint(const QPoint& point) const {
    QPoint local = pane()->mapFromGlobal(point);
    const auto& screen = pane()->accessibilityScreen();
    auto line = std::clamp<std::int64_t>(static_cast<std::int64_t>(local.y() / pane()->cellSize().height()), 0,
                                         static_cast<std::int64_t>(screen.lineStarts.size()) - 1);
    auto range = screen.rangeForLine(line);
    auto column = std::max<std::int64_t>(0, static_cast<std::int64_t>(local.x() / pane()->cellSize().width()));
    // A point to the right of a line's text gives the line's end: column 8 on a line of length 5
    // becomes its start plus 5.
    return static_cast<int>(range.location + std::min(column, range.length));
}

QString PaneAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
