#pragma once
// The content of the popover's apps page, top to bottom: the processes that have kept
// the processor busy for long ("Долго грузят процессор"), six heavy programs in the
// owner's order, the links to the uninstaller and the app updates, and the running AI
// processes ("Запущено ИИ (ИИ может остановить сам)"). Sections with nothing to show are
// left out. It follows the monitor's snapshots while visible.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <QWidget>

#include <memory>

class HeavyProgramsBlock;
class LongCPURow;
class Monitor;
class QPushButton;
class RunningAIRow;
class Section;
template <class Row> class KeyedRows;

class AppsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int linkSpacing = 14;

    explicit AppsPage(Monitor& monitor, QWidget* parent = nullptr);
    ~AppsPage() override;

    void setSnapshot(const VantorSnapshot& snapshot);

    HeavyProgramsBlock* heavyPrograms() const { return heavy_; }
    // The two sections, while they have rows.
    Section* longCPUSection() const;
    Section* runningAISection() const;
    std::vector<LongCPURow*> longCPURows() const;
    std::vector<RunningAIRow*> runningAIRows() const;
    QPushButton* uninstallLink() const { return uninstall_; }
    QPushButton* updatesLink() const { return updates_; }

private:
    Monitor& monitor_;
    Section* longCPU_ = nullptr;
    Section* runningAI_ = nullptr;
    HeavyProgramsBlock* heavy_ = nullptr;
    QPushButton* uninstall_ = nullptr;
    QPushButton* updates_ = nullptr;
    std::unique_ptr<KeyedRows<LongCPURow>> longCPURows_;
    std::unique_ptr<KeyedRows<RunningAIRow>> runningAIRows_;
};
