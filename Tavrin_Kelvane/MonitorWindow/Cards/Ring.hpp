#pragma once
// A ring gauge: the design system's dial in this application's accent, showing a share
// from 0 to 1 (held within that range; a value that is not a number shows empty), a text
// inside it and an optional caption under it. One accessible element: the caption as its
// name, the text as its value.

#include <QFont>
#include <QWidget>

#include <optional>

class QLabel;

namespace TavrinDesign {
class TavrinDial;
}

namespace Cards {

class Ring : public QWidget {
public:
    static constexpr int largeTextFrom = 70;

    explicit Ring(int size, QWidget* parent = nullptr);

    void set(double value, const QString& text, const std::optional<QString>& caption);

    // The fraction the dial draws, 0 to 1.
    double shownFraction() const;
    QString text() const;
    std::optional<QString> caption() const;
    // The text's size in points: 18 from a size of 70, else 12.
    int textPoints() const;
    // The text's font: `textPoints()` design points, smaller where `text` would not fit
    // inside the ring's ticks.
    QFont textFont(const QString& text) const;

private:
    // The share of the ring's side a text may take across its middle: the ticks stand
    // 1.9 ring widths (a tenth of the side each) inside the edge, and the text keeps clear
    // of them.
    static constexpr double innerRoom = 0.5;

    int size_;
    TavrinDesign::TavrinDial* dial_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* caption_ = nullptr;
};

// The share a ring draws of `value`: within 0…1, and 0 for a value that is not a number.
double ringFraction(double value);

}  // namespace Cards
