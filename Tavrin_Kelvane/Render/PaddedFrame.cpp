#include "Tavrin_Kelvane/Render/PaddedFrame.hpp"

#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"

#include <QVBoxLayout>

namespace Render::PaddedFrameFile {
namespace {

constexpr int paneInset = 20;
constexpr int paneSpacing = 18;

}  // namespace
}  // namespace Render::PaddedFrameFile

namespace Render {

PaddedFrame::PaddedFrame(int margin, int spacing, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(margin, margin, margin, margin);
    column_->setSpacing(spacing);
    // A picture is sized by its capture: the layout leaves the window's limits alone, so
    // a view that grows as it settles asks nothing of the window system.
    column_->setSizeConstraint(QLayout::SetNoConstraint);
}

void PaddedFrame::add(QWidget* view) {
    view->setParent(this);
    column_->addWidget(view);
}

PaneColumn::PaneColumn(QWidget* parent)
    : PaddedFrame(PaddedFrameFile::paneInset, PaddedFrameFile::paneSpacing, parent) {
    setFixedWidth(SettingsTabs::contentWidth);
}

}  // namespace Render
