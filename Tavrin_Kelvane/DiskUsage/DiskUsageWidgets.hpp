#pragma once
// The small painted pieces of the disk-usage screen: a coloured dot, a size bar, the
// volume's usage bar, a borderless symbol button, a row that answers a double click, and
// the screen's named colours and symbols.

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageTexts.hpp"
#include "Tavrin_Kelvane/SmallViews/ColorDot.hpp"

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace DiskUsageWidgets {

QString qs(const std::string& text);
// A row or column layout on `w` without margins.
QHBoxLayout* row(QWidget* w, int spacing);
QVBoxLayout* column(QWidget* w, int spacing);

// A named colour against `palette` (light or dark variant).
QColor color(DiskUsageTexts::Tint tint, const QPalette& palette);

// A text label in a named text style; `secondary` in the palette's secondary colour.
QLabel* label(const QString& text, TavrinDesign::TextStyle style, bool secondary, QWidget* parent);
// A label in a named colour.
QLabel* tintedLabel(const QString& text, TavrinDesign::TextStyle style, DiskUsageTexts::Tint tint, QWidget* parent);
// The same in the default font.
QLabel* plainLabel(const QString& text, QWidget* parent);
// A label of one line that cuts its middle when narrower than its text.
QLabel* middleCut(const QString& text, TavrinDesign::TextStyle style, bool secondary, bool defaultFont, QWidget* parent);

// A filled circle `side` wide.
class Dot : public ColorDot {
public:
    Dot(DiskUsageTexts::Tint tint, int side, QWidget* parent);
};

// An 80 × 5 track with a fill of `bytes` in `scale`, in the safety colour at 0.7.
class SizeBar : public QWidget {
public:
    SizeBar(std::int64_t bytes, std::int64_t scale, DiskUsageTexts::Tint tint, QWidget* parent);
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t bytes_;
    std::int64_t scale_;
    DiskUsageTexts::Tint tint_;
};

// The volume's usage: segments side by side, 1 apart, on a track, 12 high.
class UsageBar : public QWidget {
public:
    UsageBar(std::vector<DiskUsageTexts::Segment> segments, std::int64_t total, QWidget* parent);
    const std::vector<DiskUsageTexts::Segment>& segments() const { return segments_; }
    QSize sizeHint() const override { return {200, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<DiskUsageTexts::Segment> segments_;
    std::int64_t total_;
};

// The symbols the screen shows: "chevron.backward", "chevron.forward", "magnifyingglass",
// "trash", "externaldrive", "clock.arrow.circlepath".
class SymbolButton : public QToolButton {
public:
    SymbolButton(const char* symbol, const QString& tooltip, QWidget* parent);
    const char* symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const char* symbol_;
};

// A symbol drawn in a colour, not pressable.
class SymbolMark : public QWidget {
public:
    SymbolMark(const char* symbol, DiskUsageTexts::Tint tint, int side, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const char* symbol_;
    DiskUsageTexts::Tint tint_;
};

// Draws one of the symbols in `box`.
void drawSymbol(QPainter& painter, const char* symbol, const QRectF& box, const QColor& color);

// A small busy mark: an arc that moves on by one step at each `step()`, so it costs one
// repaint per progress tick and nothing in between.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent);
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int phase_ = 0;
};

// A row whose whole rectangle answers a double click.
class Row : public QWidget {
public:
    explicit Row(QWidget* parent) : QWidget(parent) {}
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace DiskUsageWidgets
