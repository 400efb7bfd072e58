#pragma once
// One bar per fan: its name and speed, how far through its range it runs, and the range.

#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <QWidget>

#include <vector>

class QVBoxLayout;

class FanBars : public QWidget {
    Q_OBJECT

public:
    explicit FanBars(QWidget* parent = nullptr);

    // Shows `list`, in its order.
    void setFans(const std::vector<FanInfo>& list);
    const std::vector<FanInfo>& fans() const { return list_; }

private:
    std::vector<FanInfo> list_;
    QVBoxLayout* entries_ = nullptr;
};
