#pragma once
// What the menu bar shows: one checkbox per metric in two columns, one item or one per
// metric, network as numbers or bars, processor and memory as charts; and the page the
// popover's overview opens on. Each control writes its key of the settings document at
// once; the menu-bar items read them at their next tick. While open the pane follows the
// keys, whoever writes them.

#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"

#include <QWidget>

#include <map>

class CheckRow;
class QButtonGroup;
class QCheckBox;
class QRadioButton;

class MenuBarPane : public QWidget {
public:
    explicit MenuBarPane(QWidget* parent = nullptr);

    // Shows the stored values again.
    void reload();

    CheckRow* metricBox(BarMetric metric) const { return metrics_.at(metric); }
    QRadioButton* layoutButton(int index) const;
    QRadioButton* networkButton(int index) const;
    QCheckBox* chartsBox() const { return charts_; }
    // The overview's choice: 0 "Ресурсы", 1 "Подробности".
    QButtonGroup* overviewChoice() const { return overview_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::map<BarMetric, CheckRow*> metrics_;
    QButtonGroup* layout_ = nullptr;
    QButtonGroup* network_ = nullptr;
    QCheckBox* charts_ = nullptr;
    QButtonGroup* overview_ = nullptr;
};
