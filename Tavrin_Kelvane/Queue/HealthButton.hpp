#pragma once
// A one-line summary of the machine's health score; pressing it opens the deductions in
// a popup under the button, and closing the popup puts the button back.

#include "TavrinDesign/KeptWidgets.hpp"
#include "VantorCore/Readings/Health.hpp"

#include <QPointer>

class HealthButton : public TavrinDesign::KeptToolButton {
public:
    explicit HealthButton(Health health, QWidget* parent = nullptr);
    void setHealth(Health health);

    bool shown() const { return popup_ != nullptr; }
    QWidget* popup() const { return popup_; }

    QSize sizeHint() const override;

protected:
    void drawOver(QPainter& painter) override;
    std::size_t overContent() const override;

private:
    void toggle();
    QString text() const;

    Health health_;
    QPointer<QWidget> popup_;
};
