#pragma once
// One module's card shown on its own: its header and its content in a rounded frame of
// the window's colour with a faint edge. A module whose readings are missing (no GPU
// load, no battery, UPS or power draw, no fans, …) takes no room.

#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"

#include <QWidget>

class HealthCard;
class Monitor;
class ModuleCardContent;
struct MetricHistory;
struct VantorSnapshot;

class FramedModuleCard : public QWidget {
public:
    static constexpr int padding = 14;
    static constexpr double radius = 12;

    FramedModuleCard(MonitorModule module, Monitor& monitor, QWidget* parent = nullptr);
    void present(const VantorSnapshot& snapshot, const MetricHistory& history);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MonitorModule module_;
    Monitor& monitor_;
    HealthCard* health_ = nullptr;
    ModuleCardContent* content_ = nullptr;
};
