#pragma once
// One folded-out volume under the disk row: the drive symbol, the volume's name, its
// usage ("<used> из <total> · свободно <free>") and a small bar of the share in use. On
// one line when that fits the width, else the name above and the usage at the trailing
// edge below, the name cut in the middle when too long. The whole row is one button.

#include "Tavrin_Kelvane/Popover/RowButton.hpp"

class VolumeRow : public RowButton {
public:
    VolumeRow(QString path, QWidget* parent = nullptr);

    void set(const QString& name, const QString& usage, double fill);

    const QString& path() const { return path_; }
    const QString& name() const { return name_; }
    const QString& usage() const { return usage_; }
    double fill() const { return fill_; }
    // Whether the row is laid out on one line at its width.
    bool oneLine() const { return oneLine(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool oneLine(int width) const;
    double oneLineWidth() const;
    QFont usageFont() const;

    QString path_;
    QString name_;
    QString usage_;
    double fill_ = 0;
};
