#pragma once
// A small sample of a colour scheme: a row of palette squares and a text in the scheme's
// foreground on its background. With a title it shows the first 8 palette colours and the
// title, without one the first 16 and "Aa". Laid out left to right in any direction.

#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"

#include <QWidget>

#include <optional>

class SchemePreview : public QWidget {
public:
    SchemePreview(TerminalScheme scheme, double swatch, std::optional<QString> title, QWidget* parent = nullptr);
    // How many squares it shows.
    std::size_t squares() const;
    QString text() const { return title_.value_or(QStringLiteral("Aa")); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double padding() const { return title_ ? 4 : 6; }
    TerminalScheme scheme_;
    double swatch_;
    std::optional<QString> title_;
};
