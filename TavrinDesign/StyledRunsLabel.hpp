#pragma once
// A short text in runs of their own weight and colour (a title in semibold, then a detail
// in the secondary colour), wrapped between words. It sizes, wraps and draws as a
// word-wrapped label showing the same runs as rich text, laid out by the text engine
// alone: no rich-text document, parser or style sheet is built for it. It keeps its last
// drawing (PaintCache).

#include "TavrinDesign/PaintCache.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QTextLayout;

namespace TavrinDesign {

class StyledRunsLabel : public QWidget {
public:
    struct Run {
        QString text;
        bool semibold = false;
        QColor color;
        friend bool operator==(const Run&, const Run&) = default;
    };

    explicit StyledRunsLabel(QWidget* parent = nullptr);

    void setRuns(std::vector<Run> runs);
    // Where the lines stand: an absolute side (leadingEdge) with the top.
    void setAlignment(Qt::Alignment alignment);
    // The runs' text, one after the other.
    [[nodiscard]] QString text() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Extent {
        double width = 0;
        double height = 0;
        double ideal = 0;  // the widest line as laid out
    };
    // Lays the text out in lines `width` wide into `layout`.
    Extent lay(QTextLayout& layout, double width) const;
    Extent extentAt(double width) const;
    // The size a word-wrapped label gives such a text of its own accord.
    QSize naturalSize() const;

    std::vector<Run> runs_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop;
    PaintCache picture_;
};

}  // namespace TavrinDesign
