#pragma once
// The popover's system page: short icon rows of the latest readings (temperatures,
// power, battery, UPS, each network link, disk rates, zombies, uptime), the fan rows and
// the fan controls. It keeps nothing between readings: each new snapshot refills the
// rows in place (keyed by reading, link and fan). Without a reading it shows nothing.
//
// Made on a monitor it follows its snapshots while visible (a hidden section does no
// work per sample and catches up when shown); made on a fan controller alone it shows
// what setReadings gives it.

#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/ZombieReport.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class FanController;
class FanControlBlock;
class IconRow;
class Monitor;
class QVBoxLayout;
template <class Row> class KeyedRows;

class SystemSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 3;

    struct Options {
        bool titled = false;    // the rows stand in a section titled "Система"
        bool onlyFans = false;  // only the fan rows and controls
    };

    SystemSection(Monitor& monitor, Options options, QWidget* parent = nullptr);
    SystemSection(FanController& fans, Options options, QWidget* parent = nullptr);
    ~SystemSection() override;

    void setReadings(const std::optional<SensorReport>& sensors, const std::optional<ZombieReport>& zombies);

    // The rows shown, top to bottom (fan controls not included).
    std::vector<IconRow*> rows() const;
    IconRow* row(const std::string& key) const;
    // The fan controls, while shown.
    FanControlBlock* fanControls() const { return fanControls_; }

private:
    FanController& fans_;
    Options options_;
    QVBoxLayout* rows_ = nullptr;
    std::unique_ptr<KeyedRows<IconRow>> keyed_;
    FanControlBlock* fanControls_ = nullptr;
};
