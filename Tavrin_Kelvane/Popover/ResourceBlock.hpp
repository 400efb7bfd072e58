#pragma once
// The load page's resource rows: CPU, memory, the CPU temperature when there is one, and
// the boot disk (a button) with the other volumes folded out under it while the owner
// has them open. Rows update in place; volume rows are kept by their mount path.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <QWidget>

#include <map>
#include <string>

class QVBoxLayout;
class ResourceBar;
class RowButton;
class VolumeRow;

class ResourceBlock : public QWidget {
    Q_OBJECT

public:
    explicit ResourceBlock(QWidget* parent = nullptr);

    // Draws the snapshot's figures; `disksOpen`: the other volumes are folded out.
    void display(const VantorSnapshot& snapshot, bool disksOpen);

    ResourceBar* cpu() const { return cpu_; }
    ResourceBar* memory() const { return memory_; }
    ResourceBar* temperature() const { return temperature_; }  // hidden without a reading
    ResourceBar* disk() const { return disk_; }
    RowButton* diskButton() const { return diskButton_; }      // hidden without a boot volume
    QWidget* volumeList() const { return volumes_; }            // hidden while folded
    const std::map<std::string, VolumeRow*>& volumeRows() const { return volumeRows_; }

Q_SIGNALS:
    // The disk row was clicked: it folds the other volumes open or shut when there are
    // any, else it asks for the disk section.
    void toggleDisks();
    void openDisk();
    // A folded-out volume was clicked.
    void openVolume(const QString& path);

private:
    void showVolumes(const std::vector<SystemMetrics::Volume>& others);

    ResourceBar* cpu_ = nullptr;
    ResourceBar* memory_ = nullptr;
    ResourceBar* temperature_ = nullptr;
    ResourceBar* disk_ = nullptr;
    RowButton* diskButton_ = nullptr;
    bool hasOthers_ = false;
    QWidget* volumes_ = nullptr;
    QVBoxLayout* volumesLayout_ = nullptr;
    std::map<std::string, VolumeRow*> volumeRows_;
};
