#pragma once
// The one-line load verdict: the lane's symbol in its colour, then the lane's title in
// semibold and, after two spaces, the cause and since when it holds in the secondary
// colour; the text wraps rather than being cut. The font given applies to the whole row,
// which assistive technologies read as one element.

#include "TavrinDesign/PaintCache.hpp"
#include "Platform/Clock.hpp"
#include "TavrinDesign/AccessibleElement.hpp"

#include <QWidget>

#include <QFont>

#include <optional>

namespace TavrinDesign {
class StyledRunsLabel;
}

class KelvaneVerdict : public QWidget, public TavrinDesign::AccessibleElement {
public:
    static constexpr int spacing = 8;

    KelvaneVerdict(int lane, std::optional<QString> cause, std::optional<Date> since, const QFont& font,
                   QWidget* parent = nullptr);

    void setVerdict(int lane, std::optional<QString> cause, std::optional<Date> since);
    [[nodiscard]] int lane() const { return lane_; }
    // The line as plain text.
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool accessibleCombinesChildren() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] int symbolSide() const;
    void placeText();
    void refresh();

    int lane_;
    QString detail_;
    TavrinDesign::StyledRunsLabel* text_;
    TavrinDesign::PaintCache symbol_;
};
