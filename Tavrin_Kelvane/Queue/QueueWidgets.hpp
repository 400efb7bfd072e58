#pragma once
// The building blocks the queue views draw with: a symbol in a named colour, a one-line
// text that may cut its tail and keeps its digits' widths, a line of parts that goes on
// between them where it is short of room, a text that wraps, and a borderless button
// that shows a symbol. Colours are resolved against the widget's own
// palette when it paints, so a palette change recolours them.

#include "TavrinDesign/PaintCache.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace QueueWidgets {

QColor color(Tint tint, const QPalette& palette);


// The named symbol in one colour, `side` points square, at the device's resolution.
QIcon symbolIcon(std::string_view name, QColor color, int side, qreal ratio);

// The named symbol in a square as wide as the view; a taller view centres it.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view name, Tint tint, int side, QWidget* parent);
    void set(std::string_view name, Tint tint);
    std::string_view name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string_view name_;
    Tint tint_;
};

// One line of text. With `elides` it may be narrower than its text and then ends in "…";
// with `tabular` every digit takes the widest digit's width while the whole text fits.
class LineText : public QWidget {
public:
    LineText(const QString& text, const QFont& font, Tint tint, bool elides, bool tabular, QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void draw(QPainter& painter) const;
    QString text_;
    Tint tint_;
    bool elides_;
    bool tabular_;
    mutable std::optional<QSize> hint_;  // until the text or the font changes
    TavrinDesign::PaintCache picture_;
};

// Parts of a line joined by " · ", with tabular digits; where the width is short of the
// whole line it goes on in further lines, each break falling between two parts, so no
// part is ever cut.
class PartsText : public QWidget {
public:
    PartsText(const QString& text, const QFont& font, Tint tint, QWidget* parent);
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines(int width) const;
    int lineHeight() const;
    QString text_;
    QStringList parts_;
    Tint tint_;
};

// A text that wraps between words onto as many lines as its width needs, at most
// `maxLines` when that is above 0.
class WrapText : public QWidget {
public:
    WrapText(const QString& text, const QFont& font, Tint tint, int maxLines, QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int flags() const;
    QString text_;
    Tint tint_;
    int maxLines_;
    mutable std::map<int, int> heights_;  // wrapped height by width
    TavrinDesign::PaintCache picture_;
};

// A borderless button showing a symbol in the text colour.
class SymbolButton : public QToolButton {
public:
    SymbolButton(std::string_view symbol, const QString& tooltip, const QString& accessibleName, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();
    std::string_view symbol_;
};

}  // namespace QueueWidgets
