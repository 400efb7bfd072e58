#pragma once
// The disk-usage screen: the volume picker and summary with its usage bar, the status
// line, the tabs (advice, folders, big files) and the footer. It keeps no state of its
// own: it is rebuilt from its model whenever the model says something changed, and only
// its progress text is refreshed on the model's progress ticks.

#include "Tavrin_Kelvane/DiskUsage/DiskUsageModel.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageTexts.hpp"

#include <QWidget>

#include <functional>

namespace DiskUsageWidgets {
class Spinner;
}
class QLabel;
class QVBoxLayout;

class DiskUsageView : public QWidget {
public:
    DiskUsageView(DiskUsageModel& model, std::function<void()> close, QWidget* parent = nullptr);

    DiskUsageModel& model() const { return model_; }
    QSize sizeHint() const override { return {640, 640}; }

    // The folders tab's navigation.
    void goUp(const DiskUsage::Node& from);
    void open(const DiskUsage::Node& node);

private:
    void rebuild();
    QWidget* picker();
    QWidget* summary(const DiskUsage::Volume& volume);
    QWidget* statusLine();
    QWidget* tabBar();
    QWidget* tabContent();
    QWidget* adviceTab();
    QWidget* recentBox(const DiskUsage::Report& report);
    QWidget* moveHint(const DiskUsageTexts::MoveHint& hint);
    QWidget* adviceSection(const DiskUsage::Report& report, DiskUsage::Safety safety);
    QWidget* adviceRow(const DiskUsage::Advice& advice);
    QWidget* actionButton(const DiskUsage::Action& action, QWidget* parent);
    QWidget* foldersTab(const DiskUsage::Report& report);
    QWidget* folderRow(const DiskUsage::Node& node, std::int64_t scale, QWidget* parent);
    QWidget* filesTab(const DiskUsage::Report& report);
    QWidget* fileRow(const DiskUsage::BigFile& file, QWidget* parent);
    QWidget* footer();

    DiskUsageModel& model_;
    std::function<void()> close_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    DiskUsageWidgets::Spinner* spinner_ = nullptr;
};
