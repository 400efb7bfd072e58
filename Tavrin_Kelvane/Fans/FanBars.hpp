#pragma once
// One bar per fan, in the list's order and kept by fan id: its name and speed, a bar of
// where the speed lies between the fan's minimum and maximum, and the range.

#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <QWidget>

#include <map>
#include <vector>

class QVBoxLayout;

class FanBars : public QWidget {
public:
    explicit FanBars(QWidget* parent = nullptr);

    // Shows `list`, in its order; a fan already shown keeps its row.
    void setFans(const std::vector<FanInfo>& list);
    const std::vector<FanInfo>& fans() const { return list_; }
    std::size_t count() const { return entries_.size(); }

private:
    class Entry;
    std::vector<FanInfo> list_;
    QVBoxLayout* stack_ = nullptr;
    std::map<int, Entry*> entries_;
};
