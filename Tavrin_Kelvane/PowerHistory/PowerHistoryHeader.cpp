/*
 * Places two given widgets side by side while they fit and stacks them otherwise, without a
 * QLayout. One width test serves both the height reported to the parent and the placing, so the
 * two agree on the arrangement. A resize only places the parts again; a change in their size or in
 * the direction also makes the parent ask for new sizes.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryHeader.hpp"

#include <QEvent>
#include <QStyle>

#include <algorithm>

namespace powerHistoryHeaderFile {
namespace {

constexpr int headerRowSpacing = 12;
constexpr int headerLeastGap = 8;
constexpr int headerColumnSpacing = 8;

}  // namespace
}  // namespace powerHistoryHeaderFile

using namespace powerHistoryHeaderFile;

PowerHistoryHeader::PowerHistoryHeader(QWidget* picker, QWidget* navigation, QWidget* parent)
    : QWidget(parent), picker_(picker), navigation_(navigation) {
    // The header becomes the parent of both parts, so Qt deletes them with it.
    picker_->setParent(this);
    navigation_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Parts 200 and 150 wide need 200 + 12 + 8 + 12 + 150 = 382; at 381 they stack.
bool PowerHistoryHeader::fits(int width) const {
    return picker_->sizeHint().width() + headerRowSpacing + headerLeastGap + headerRowSpacing + navigation_->sizeHint().width() <= width;
}

QSize PowerHistoryHeader::sizeHint() const {
    const QSize p = picker_->sizeHint(), n = navigation_->sizeHint();
    return {p.width() + 2 * headerRowSpacing + headerLeastGap + n.width(), std::max(p.height(), n.height())};
}

// The stacked form: parts 30 and 24 high need 30 + 8 + 24 = 62, against 30 side by side.
QSize PowerHistoryHeader::minimumSizeHint() const {
    const QSize p = picker_->sizeHint(), n = navigation_->sizeHint();
    return {std::max(p.width(), n.width()), p.height() + headerColumnSpacing + n.height()};
}

int PowerHistoryHeader::heightForWidth(int width) const {
    return fits(width) ? sizeHint().height() : minimumSizeHint().height();
}

void PowerHistoryHeader::arrange() {
    place();
    updateGeometry();
}

void PowerHistoryHeader::place() {
    const QSize p = picker_->sizeHint(), n = navigation_->sizeHint();
    QRect pickerBox, navigationBox;
    if (fits(width())) {
        const int row = std::max(p.height(), n.height());
        // Centres each part in the taller one's height: a part 24 high in a row of 30 starts at y
        // 3.
        pickerBox = QRect(0, (row - p.height()) / 2, p.width(), p.height());
        navigationBox = QRect(width() - n.width(), (row - n.height()) / 2, n.width(), n.height());
    } else {
        // Stacked parts are cut to the header's width, so neither runs past its edge.
        pickerBox = QRect(0, 0, std::min(p.width(), width()), p.height());
        navigationBox = QRect(0, p.height() + headerColumnSpacing, std::min(n.width(), width()), n.height());
    }
    // The boxes are computed left to right; visualRect mirrors them within the header for
    // right-to-left layouts.
    picker_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), pickerBox));
    navigation_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), navigationBox));
}

bool PowerHistoryHeader::event(QEvent* event) {
    // A part whose size changed asks its parent to lay it out again.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) arrange();
    return QWidget::event(event);
}

void PowerHistoryHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Calls place() and not arrange(), since asking for a new layout on every resize could set off
    // another round.
    place();
}
