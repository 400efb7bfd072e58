#pragma once
// The internet guard's line in the popover: shown only while the guard is on and its
// state needs the owner (paused, the system refusing the switch, the helper not answering,
// no internet anywhere, a link chosen by hand, a backup link in use). A plain button whose
// whole row reacts to clicks, with the state's symbol in orange and the summary wrapping
// at the leading edge; a click opens the guard's settings. It redraws whenever the
// controller publishes its status.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"

#include <QAbstractButton>

#include <functional>
#include <optional>

class NetGuardController;

namespace QueueWidgets {
class WrapText;
}

class NetGuardLine : public QAbstractButton {
public:
    static constexpr int spacing = 6;

    NetGuardLine(NetGuardController& guardian, std::function<void()> open, std::function<Date()> now = {},
                 QWidget* parent = nullptr);

    // What the line shows; none while it shows nothing.
    [[nodiscard]] const std::optional<NetGuardTexts::Summary>& shown() const { return shown_; }
    // Works the content out afresh from the controller's status and the clock.
    void redraw();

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
    [[nodiscard]] int textWidth(int width) const;
    void place();

    NetGuardController& guardian_;
    std::function<Date()> now_;
    std::optional<NetGuardTexts::Summary> shown_;
    QueueWidgets::WrapText* text_;
};
