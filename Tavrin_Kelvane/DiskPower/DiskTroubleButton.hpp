#pragma once
// The notice of disks that need attention: a plain button whose whole row reacts to
// clicks, with the drive symbol in orange (watch) or red (fail), the wording of the
// troubled disks wrapping at the leading edge, and a chevron. Absent (hidden) while no
// disk has a level of watch or fail.

#include "VantorCore/Alerts/DiskVerdict.hpp"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <vector>

namespace QueueWidgets {
class WrapText;
}

class DiskTroubleButton : public QAbstractButton {
public:
    static constexpr int spacing = 6;

    DiskTroubleButton(std::vector<DiskVerdict> disks, std::function<void()> open, QWidget* parent = nullptr);

    void setDisks(std::vector<DiskVerdict> disks);
    // The worst level of the troubled disks; none when the button shows nothing.
    [[nodiscard]] std::optional<DiskLevel> worst() const { return worst_; }
    [[nodiscard]] QString label() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    [[nodiscard]] int symbolSide() const;
    [[nodiscard]] int chevronSide() const;
    [[nodiscard]] int textWidth(int width) const;
    void place();

    std::optional<DiskLevel> worst_;
    QueueWidgets::WrapText* text_;
};
