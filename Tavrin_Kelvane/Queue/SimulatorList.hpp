#pragma once
// The simulator devices on this machine, each with who holds it, its size and a button
// that shuts it down. A shutdown runs on a worker of its own (several may run at once,
// one per device) while the row shows a progress mark; a successful one is logged as
// the owner's, a failed one names the device under the list. `done` follows every
// attempt.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;

class SimulatorList : public QWidget {
public:
    SimulatorList(std::vector<SimLedger::Device> devices, std::function<void()> done, QWidget* parent = nullptr);
    ~SimulatorList() override;

    void setDevices(std::vector<SimLedger::Device> devices);

    const std::set<std::string>& busy() const { return busy_; }
    const std::optional<std::string>& failed() const { return failed_; }
    // The "Выключить" button of a device, while it shows.
    QPushButton* shutDownButton(const std::string& udid) const;

private:
    void shutDown(const SimLedger::Device& device);
    void finishShutDown(const std::string& udid, const std::string& name, bool ok);
    void rebuildLater();
    void rebuild();
    QWidget* row(const SimLedger::Device& device, QWidget* parent);

    std::vector<SimLedger::Device> devices_;
    std::function<void()> done_;
    std::set<std::string> busy_;
    std::optional<std::string> failed_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    std::map<std::string, QPushButton*> buttons_;
    bool pending_ = false;
    // Last, so they are drained before the rest goes.
    std::map<std::string, std::unique_ptr<SerialQueue>> workers_;
};
