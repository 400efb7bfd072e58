/*
 * Builds the segmented row and the pop-up menu side by side and shows whichever fits the current
 * width. Both send a pick through pick() to the controller, and refresh() sets both from the
 * controller's preset, so the hidden form is already right when a resize brings it up.
 */
#include "Tavrin_Kelvane/Fans/FanModePicker.hpp"

#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QLabel>
#include <QPushButton>

namespace {

// The position here is the button id and the menu row, and refresh() finds both by casting the
// preset to int. The order must therefore match the numeric values of FanPreset.
constexpr FanPreset presets[] = {FanPreset::automatic, FanPreset::boost, FanPreset::max, FanPreset::hot};

QString tip() {
    return QStringLiteral("Авто — вентиляторами управляет система. Усиленный и Максимум — постоянная скорость. "
                          "При нагреве — система, пока процессор не нагреется.");
}

}  // namespace

FanModePicker::FanModePicker(FanController& fans, QWidget* parent) : QWidget(parent), fans_(fans) {
    setToolTip(tip());
    setAccessibleName(QStringLiteral("Режим вентиляторов"));
    segments_ = new QWidget(this);
    auto* row = new QHBoxLayout(segments_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = segmentButton(QString::fromStdString(FanTexts::title(presets[i])), segments_);
        button->setToolTip(tip());
        group_->addButton(button, i);
        row->addWidget(button);
    }
    // idClicked comes from a user's click and not from setChecked(), so refresh() cannot choose a
    // preset by itself. The menu's activated signal is used for the same reason.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { pick(presets[id]); });
    segments_->adjustSize();

    popup_ = new QWidget(this);
    auto* popupRow = new QHBoxLayout(popup_);
    popupRow->setContentsMargins(0, 0, 0, 0);
    popupRow->addWidget(new QLabel(QStringLiteral("Режим"), popup_));
    menu_ = new QComboBox(popup_);
    for (FanPreset preset : presets) menu_->addItem(QString::fromStdString(FanTexts::title(preset)));
    menu_->setToolTip(tip());
    popupRow->addWidget(menu_);
    popupRow->addStretch(1);
    connect(menu_, &QComboBox::activated, this, [this](int index) { pick(presets[index]); });
    popup_->adjustSize();

    observation_ = fans_.observe([this] { refresh(); });
    refresh();
    chooseForm(width());
}

void FanModePicker::pick(FanPreset preset) {
    fans_.choose(preset);
}

void FanModePicker::refresh() {
    const int index = static_cast<int>(fans_.preset());
    // A preset without a button leaves the checked segment as it was.
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
    menu_->setCurrentIndex(index);
}

bool FanModePicker::segmented() const { return !segments_->isHidden(); }

// The layout is asked for the wide form but may shrink the picker to the menu's width, which is
// what lets chooseForm() switch.
QSize FanModePicker::sizeHint() const { return segments_->sizeHint(); }
QSize FanModePicker::minimumSizeHint() const { return popup_->sizeHint(); }

// Neither form is in a layout of the picker, so it is placed by hand. If the segments need 300, a
// width of 400 shows them at 300, and a width of 280 shows the menu across all 280.
void FanModePicker::chooseForm(int width) {
    const bool fits = segments_->sizeHint().width() <= width;
    segments_->setVisible(fits);
    popup_->setVisible(!fits);
    QWidget* shown = fits ? segments_ : popup_;
    // From the leading edge, as the rows under it.
    const QRect box(0, 0, fits ? shown->sizeHint().width() : width, shown->sizeHint().height());
    // Mirrors the box in a right-to-left layout: 300 wide within 400 then starts at x = 100.
    shown->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, box.height()), box));
}

void FanModePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    chooseForm(width());
}
