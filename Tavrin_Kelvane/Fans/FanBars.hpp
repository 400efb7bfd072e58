#pragma once
// One bar per fan, in the list's order and kept by fan id: "Вентилятор N" and its speed,
// a bar of where the speed lies between the fan's minimum and maximum, and the range.

#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QProgressBar;
class QVBoxLayout;

// "Вентилятор 1" for fan 0.
std::string fanTitle(int id);
// (rpm − min) ÷ (max − min) within 0…1 when min < max, else 0; 0 for figures that are
// not numbers.
double fanBarValue(const FanInfo& fan);
// The minimum and maximum cut to whole numbers with the locale's grouping, between
// left-to-right isolates, then " об/мин": "⁦1,199–5,779⁩ об/мин".
std::string fanRangeText(const FanInfo& fan);

class FanBars : public QWidget {
public:
    explicit FanBars(QWidget* parent = nullptr);
    void set(const std::vector<FanInfo>& fans);
    std::size_t count() const { return entries_.size(); }

private:
    class Entry;
    QVBoxLayout* stack_ = nullptr;
    std::map<int, Entry*> entries_;
};
