#pragma once
// The list of queued and running AI jobs: an optional header, the simulator-service line
// while the service is judged down, one row per ticket (at most `limit`), "Освободить Mac"
// while jobs of other Macs run here, and the remainder line. It redraws from the inputs
// its owner passes; only rows whose content changed are touched.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Queue/JobRows.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FreeMacButton;
class JobRowView;
class SimulatorsDownLine;
class QVBoxLayout;

class QueueSection : public QWidget {
public:
    struct Inputs {
        std::vector<QueueTicket> queue;  // in queue order
        std::optional<SimHealth> simulators;
        bool titled = false;
        std::function<void()> open;  // what the header and the remainder line do; may be empty
        std::optional<int> limit;
    };

    explicit QueueSection(Inputs inputs, QWidget* parent = nullptr);
    void setInputs(Inputs inputs, Date now);

    const JobRows::Section& model() const { return model_; }
    JobRowView* row(const std::string& id) const;
    // Where the simulator-service line goes; shown only while the service is judged down.
    QWidget* simulatorsLine() const { return simulatorsLine_; }
    // While guest jobs run; none otherwise.
    FreeMacButton* freeMacButton() const { return freeMac_; }

private:
    void setHeader(const JobRows::Section& model);
    void setRows(const JobRows::Section& model);
    void setRemainder(const JobRows::Section& model);
    void updateFreeMac(std::vector<QueueTicket> guests);
    void updateSimulatorsLine(const std::optional<SimHealth>& health, const std::vector<QueueTicket>& queue);

    Inputs inputs_;
    JobRows::Section model_;
    bool built_ = false;
    QVBoxLayout* layout_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* simulatorsLine_ = nullptr;
    SimulatorsDownLine* downLine_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<std::string> order_;
    std::map<std::string, JobRowView*> views_;
    QWidget* remainder_ = nullptr;
    FreeMacButton* freeMac_ = nullptr;
};
