// A one-line status: a symbol in the level's colour and a text shown as given. The
// symbol stands at the leading edge, before the text, in either writing direction.
#pragma once

#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/Symbols.hpp"

#include <QWidget>

class QPalette;

namespace TavrinDesign {

class TavrinStatus : public QWidget, public AccessibleElement {
public:
    enum class Level { good, warning, problem, neutral };

    TavrinStatus(QString text, Level level, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] Level level() const { return level_; }
    void setStatus(QString text, Level level);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont textFont() const;

    QString text_;
    Level level_;
};

Symbol statusSymbol(TavrinStatus::Level level);
QColor statusColour(TavrinStatus::Level level, const QPalette& palette);

}  // namespace TavrinDesign
