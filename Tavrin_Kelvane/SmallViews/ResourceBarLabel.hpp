#pragma once
// The title column of a resource row: the title in the secondary colour on one line,
// shrinking to 0.8 of its size before its tail is cut, and 3 points after it the
// disclosure chevron, when there is one.

#include "TavrinDesign/PaintCache.hpp"
#include <QWidget>

#include <optional>

class ResourceBarLabel : public QWidget {
public:
    ResourceBarLabel(const QString& title, std::optional<bool> disclosure, int width, QWidget* parent);

    void setDisclosure(std::optional<bool> disclosure);
    [[nodiscard]] std::optional<bool> disclosure() const { return disclosure_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] double chevronSide() const;
    void draw(QPainter& painter) const;

    QString title_;
    std::optional<bool> disclosure_;
    TavrinDesign::PaintCache picture_;
};
