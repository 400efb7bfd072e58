#pragma once
// A terminal pane as assistive technology reads it: one text area of role Terminal whose
// text is the rows it shows, with the insertion point at the terminal's cursor.

#include <QAccessibleWidget>

class HostTerminalView;

class PaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
    // Its actions are the widget's and "showMenu", the pane's context menu.
public:
    explicit PaneAccessible(HostTerminalView* pane);

    // The factory that gives panes this interface; installed once per application.
    static void install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    HostTerminalView* pane() const;
    QString screenText() const;
};
