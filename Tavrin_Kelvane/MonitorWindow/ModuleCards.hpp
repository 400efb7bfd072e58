#pragma once
// The details card content of each module but health: one widget per module, kept while its
// module stays selected and redrawn in place from each shown sample.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"

#include <QWidget>

#include <memory>

class Monitor;
struct MetricHistory;
struct VantorSnapshot;

// What a card is drawn from: the shown sample (the held one while the page is paused) and the
// monitor for what stays live (fans, queue, public address).
struct CardInputs {
    const VantorSnapshot& snapshot;
    const MetricHistory& history;
    Monitor& monitor;
    Date now = Clock::now();  // what "today" is for the dates a card shows
};

class ModuleCardContent : public QWidget {
public:
    using QWidget::QWidget;
    // Redraws the card from new inputs, keeping its own state (unfolded lists, selection).
    virtual void present(const CardInputs& inputs) = 0;
};

// The content of `module`'s card; none for `health`, whose card the page builds itself.
std::unique_ptr<ModuleCardContent> makeModuleCard(MonitorModule module, QWidget* parent = nullptr);
