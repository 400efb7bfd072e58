/*
 * Pairs a textless checkbox with a separate wrapping label and makes the two act as one control.
 * The event filter turns a click on the label into box_->click(), so both ways of toggling reach
 * the callback through the box's clicked signal.
 */
#include "Tavrin_Kelvane/Options/CheckRow.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int checkRowSpacing = 6;

}  // namespace

CheckRow::CheckRow(const QString& text, std::function<void(bool)> toggled, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(checkRowSpacing);
    box_ = new QCheckBox(this);
    box_->setAccessibleName(text);
    label_ = new QLabel(text, this);
    // Characters such as `<` and `&` in the text are shown as they are, not read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->installEventFilter(this);
    // The label's first line and the box share a centre line.
    const int lineHeight = label_->fontMetrics().height();
    const int boxHeight = box_->sizeHint().height();
    // Moves the text down by half the difference: a box of 20 and a line of 16 give 2. A line
    // taller than the box gets 0.
    label_->setContentsMargins(0, std::max(0, (boxHeight - lineHeight) / 2), 0, 0);
    box_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box_, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
    // clicked, unlike toggled, is not emitted by setChecked(), so a callback may set the box again
    // without calling itself.
    connect(box_, &QCheckBox::clicked, this, [toggled = std::move(toggled)](bool checked) {
        if (toggled) toggled(checked);
    });
}

void CheckRow::setChecked(bool checked) { box_->setChecked(checked); }

bool CheckRow::isChecked() const { return box_->isChecked(); }

bool CheckRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
        box_->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
