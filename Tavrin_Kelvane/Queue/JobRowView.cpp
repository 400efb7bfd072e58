/*
 * Shows one queued or running job as a line of symbol, name, status and buttons, with an optional
 * reason below. The constructor builds the fixed widgets and ends in set, which is also the way to
 * update the row later. set passes the new row to setStatus and setControls and only then stores
 * it, since setStatus compares it with the previous one. Buttons are created when first needed and
 * afterwards only shown or hidden.
 */
#include "Tavrin_Kelvane/Queue/JobRowView.hpp"

#include "Tavrin_Kelvane/Queue/MoveJobMenu.hpp"
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/StopJobButton.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int rowSymbolSide = 16;
constexpr int statusSymbolSide = 12;
// Equals the symbol's 16 plus the line's spacing of 6, so the reason starts under the name.
constexpr int reasonIndent = 22;

}  // namespace

JobRowView::JobRowView(const JobRows::Row& row, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    line_ = new QHBoxLayout();
    line_->setSpacing(6);
    column->addLayout(line_);

    symbol_ = new QueueWidgets::SymbolView(row.symbol, row.symbolTint, rowSymbolSide, this);
    line_->addWidget(symbol_, 0, Qt::AlignVCenter);
    name_ = new QueueWidgets::LineText(QString::fromStdString(row.name), font(), Tint::primary, true, false, this);
    line_->addWidget(name_, 1, Qt::AlignVCenter);
    line_->addSpacing(4);

    // Symbol, text and the lost-link label share one container, so a single tooltip covers them
    // and setControls has one fixed item to place the buttons after.
    status_ = new QWidget(this);
    auto* status = new QHBoxLayout(status_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(3);
    statusSymbol_ = new QueueWidgets::SymbolView("zzz", Tint::orange, statusSymbolSide, status_);
    status->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
    // Starts empty and is replaced on the first set, which gives it the right colour.
    statusText_ = new QueueWidgets::LineText(QString(), font(), Tint::secondary, false, true, status_);
    status->addWidget(statusText_, 0, Qt::AlignVCenter);
    lost_ = new QueueWidgets::LineText(QStringLiteral("нет связи"), font(), Tint::orange, false, false, status_);
    status->addSpacing(3);
    status->addWidget(lost_, 0, Qt::AlignVCenter);
    line_->addWidget(status_, 0, Qt::AlignVCenter);

    auto* reasonLine = new QHBoxLayout();
    reasonLine->setContentsMargins(0, 0, 0, 0);
    reasonLine->addSpacing(reasonIndent);  // from the leading edge, in either direction
    reason_ = new QueueWidgets::WrapText(QString(), TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout), Tint::secondary, 2, this);
    reasonLine->addWidget(reason_);
    column->addLayout(reasonLine);
    set(row);
}

void JobRowView::set(const JobRows::Row& row) {
    // built_ forces the first pass even if the row equals a default one; later an equal row costs
    // only this comparison.
    if (built_ && row == row_) return;
    symbol_->set(row.symbol, row.symbolTint);
    name_->setText(QString::fromStdString(row.name));
    name_->setToolTip(QString::fromStdString(row.nameTooltip));
    setStatus(row);
    setControls(row);
    reason_->setText(QString::fromStdString(row.reason.value_or(std::string())));
    reason_->setVisible(row.reason.has_value());
    // Stored last because setStatus still needs the old status. The run and remove buttons read
    // the id from here at the moment of the click.
    row_ = row;
    built_ = true;
}

void JobRowView::setStatus(const JobRows::Row& row) {
    using Status = JobRows::Row::Status;
    // The symbol is hidden for a plain text status; the other two states each set their own
    // picture below.
    statusSymbol_->setVisible(row.status != Status::text);
    if (row.status == Status::silent) statusSymbol_->set("zzz", Tint::orange);
    if (row.status == Status::waitsForSimulators) statusSymbol_->set("iphone.slash", Tint::secondary);
    // The status is rebuilt only when its colour changes; the text changes in place.
    const Tint tint = row.status == Status::silent ? Tint::orange : Tint::secondary;
    // True on the first pass and whenever the row enters or leaves the silent state, the only one
    // written in orange.
    if (!built_ || (row_.status == Status::silent) != (row.status == Status::silent)) {
        auto* layout = static_cast<QHBoxLayout*>(status_->layout());
        auto* text = new QueueWidgets::LineText(QString::fromStdString(row.statusText), font(), tint, false, row.status != Status::waitsForSimulators,
                                  status_);
        delete layout->replaceWidget(statusText_, text);  // the old item is ours to delete
        // Deleted only after the swap, because the layout finds the place of the new label by the
        // old one.
        delete statusText_;
        statusText_ = text;
    } else {
        statusText_->setText(QString::fromStdString(row.statusText));
    }
    status_->setToolTip(QString::fromStdString(row.statusTooltip));
    status_->setAccessibleName(QString::fromStdString(row.statusText));
    lost_->setVisible(row.lostLink);
}

void JobRowView::setControls(const JobRows::Row& row) {
    // Made on the first running row, then kept and hidden when the job no longer runs. The stop
    // button and the move menu receive the id only here, at creation, so a view has to stay with
    // one job.
    if (row.running && !stop_) {
        stop_ = new StopJobButton(row.id, row.name, this);
        // Positions are counted from the status. With symbol, name, spacing and status at 0 to 3,
        // stop goes to 4, move to 5, run now to 6 and remove to 7.
        line_->insertWidget(line_->indexOf(status_) + 1, stop_, 0, Qt::AlignVCenter);
    }
    if (stop_) {
        stop_->setName(row.name);
        stop_->setVisible(row.running);
    }
    if (row.movable && !move_) {
        move_ = new MoveJobMenu(row.id, row.name, row.moves, this);
        // Adds one for a stop button that exists, even a hidden one, as it keeps its place in the
        // layout. If stop is created later, it is inserted before this menu and the order still
        // holds.
        line_->insertWidget(line_->indexOf(status_) + 1 + (stop_ ? 1 : 0), move_, 0, Qt::AlignVCenter);
    }
    if (move_) {
        move_->set(row.name, row.moves);
        move_->setVisible(row.movable);
    }
    // runNow_ and remove_ are created together, so testing the first is enough for both, here and
    // below.
    if (row.waiting && !runNow_) {
        runNow_ = new QueueWidgets::SymbolButton("bolt.fill", QStringLiteral("Запустить сейчас, не дожидаясь очереди"), QString(), this);
        connect(runNow_, &QToolButton::clicked, this, [this] { QueueControls::shared().runNow(row_.id); });
        line_->insertWidget(line_->indexOf(status_) + 1 + (stop_ ? 1 : 0) + (move_ ? 1 : 0), runNow_, 0, Qt::AlignVCenter);
        remove_ = new QueueWidgets::SymbolButton("xmark.circle", QStringLiteral("Убрать из очереди"), QString(), this);
        connect(remove_, &QToolButton::clicked, this, [this] { QueueControls::shared().remove(row_.id); });
        line_->insertWidget(line_->indexOf(runNow_) + 1, remove_, 0, Qt::AlignVCenter);
    }
    if (runNow_) {
        // The buttons show only symbols, so the job's name goes into their accessible names,
        // renewed on each change of the row.
        runNow_->setAccessibleName(QString::fromStdString("Запустить сейчас: " + row.name));
        remove_->setAccessibleName(QString::fromStdString("Убрать из очереди: " + row.name));
        runNow_->setVisible(row.waiting);
        remove_->setVisible(row.waiting);
    }
}
