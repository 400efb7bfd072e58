#pragma once
// The views of a terminal window's pane tree: each pane in a box (a card with an optional
// header of its title and folder, a focus ring and a dimming overlay), boxes arranged by
// split views under the window's root view.

#include "Tavrin_Kelvane/Terminals/TerminalFrames.hpp"

#include <QLabel>
#include <QSplitter>
#include <QWidget>

class TerminalPane;

class TerminalPaneBox : public QWidget {
    Q_OBJECT
public:
    explicit TerminalPaneBox(TerminalPane& pane, TerminalFrames frames);

    TerminalPane& pane() const { return pane_; }
    bool showsHeader() const { return showsHeader_; }
    bool focused() const { return focused_; }
    bool dimmed() const { return dimmed_; }
    QString headerText() const;

    void apply(bool focused, bool showsHeader, bool dimmed, TerminalFrames frames);
    void refreshHeader();
    void layoutContents();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TerminalPane& pane_;
    TerminalFrames frames_;
    QLabel* title_;
    QWidget* dim_;
    bool showsHeader_ = false;
    bool focused_ = false;
    bool dimmed_ = false;
};

class TerminalSplitView : public QSplitter {
    Q_OBJECT
public:
    TerminalSplitView(bool vertical, TerminalFrames frames, QWidget* parent = nullptr);
    bool isVertical() const { return orientation() == Qt::Horizontal; }
    void setFrames(TerminalFrames frames);
    TerminalFrames frames() const { return frames_; }

protected:
    QSplitterHandle* createHandle() override;

private:
    TerminalFrames frames_;
};

class TerminalRootView : public QWidget {
    Q_OBJECT
public:
    explicit TerminalRootView(QWidget* parent = nullptr) : QWidget(parent) {}
    QWidget* child() const;
    void setChild(QWidget* child);
    void layoutChildren();
    void setFrames(TerminalFrames frames) { frames_ = frames; }
    void setBase(QColor base);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TerminalFrames frames_;
    QColor base_{30, 30, 30};
};
