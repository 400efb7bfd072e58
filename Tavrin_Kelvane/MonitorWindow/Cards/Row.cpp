/*
 * Shows a labelled value with an optional dot, and lays lists of such rows into a BlockList.
 * placeRows() works out a key for each model, gets the Row under that key and hands it the model;
 * set() returns early when nothing changed. Calling begin() and end() on the list is left to the
 * caller.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/BlockList.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/DotMark.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include <map>

namespace Cards {

using namespace TavrinDesign;

Row::Row(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    const QFont callout = fontOfStyle(font(), TextStyle::callout);
    dot_ = new DotMark(dotSide, this);
    dot_->hide();
    label_ = new QLabel(this);
    label_->setFont(callout);
    value_ = new QueueWidgets::LineText(QString(), callout, Tint::primary, false, true, this);
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    line->addWidget(label_, 0, Qt::AlignVCenter);
    line->addSpacing(8 - spacing);
    line->addStretch(1);
    line->addWidget(value_, 0, Qt::AlignVCenter);
}

void Row::set(const RowModel& model) {
    // A new row's model_ already equals an empty model, so the label check keeps the early return
    // for rows that have been filled.
    if (model == model_ && !label_->text().isEmpty()) return;
    model_ = model;
    if (model.dot) dot_->set(*model.dot);
    dot_->setVisible(model.dot.has_value());
    label_->setText(QString::fromStdString(model.label));
    value_->setText(QString::fromStdString(model.value));
    setToolTip(QString::fromStdString(model.help));
}

void placeRows(BlockList& blocks, const std::string& prefix, const std::vector<RowModel>& rows) {
    std::map<std::string, int> seen;  // two rows of one label (two sensors of one name) keep apart
    for (const RowModel& row : rows) {
        // The first row of a label has the plain key and repeats are numbered: two sensors named
        // "A" get "A" and "A#1".
        const int repeat = seen[row.label]++;
        const std::string key = prefix + row.label + (repeat ? "#" + std::to_string(repeat) : "");
        blocks.place<Row>(key, [](QWidget* parent) { return new Row(parent); }).set(row);
    }
}

}  // namespace Cards
