/*
 * Keeps a vertical list of widgets in step with a JobRows::Section model. setInputs() computes a
 * new model, refreshes the guest button and the simulator line, and then compares the model with
 * the last one to decide what to redraw. The header and the remainder are deleted and rebuilt when
 * they change, while row widgets are kept by ticket id and updated in place. The header and
 * remainder buttons reach the owner through the `open` callback stored in inputs_.
 */
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"

#include "Tavrin_Kelvane/Queue/SimulatorsDownLine.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Queue/JobRowView.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Runners/FreeMacButton.hpp"

#include <QPushButton>

#include <algorithm>
#include <QVBoxLayout>

namespace {

QString openQueueTooltip() {
    return QString::fromUtf8(JobRows::openTooltip.data(), static_cast<int>(JobRows::openTooltip.size()));
}

}  // namespace

// Only the simulator line and the rows container are permanent, in that order. The other parts
// find their place around them: the header at index 0, the guest button right after the rows, the
// remainder at the end. built_ is still false in the setInputs() call here, so the first model is
// drawn even if it equals an empty Section.
QueueSection::QueueSection(Inputs inputs, QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    // The simulator-service line of this section.
    simulatorsLine_ = new QWidget(this);
    simulatorsLine_->setObjectName(QStringLiteral("simulatorsDownLine"));
    simulatorsLine_->hide();
    auto* simulatorsLayout = new QVBoxLayout(simulatorsLine_);
    simulatorsLayout->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(simulatorsLine_);
    rows_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    layout_->addWidget(rows_);
    setInputs(std::move(inputs), Clock::now());
}

void QueueSection::setInputs(Inputs inputs, Date now) {
    JobRows::Section model =
        JobRows::section(inputs.queue, inputs.simulators, inputs.titled, bool(inputs.open), inputs.limit, now);
    // Stored before the early return below, so the buttons call the newest `open` even when
    // nothing is redrawn. The model is computed first because this move empties `inputs`.
    inputs_ = std::move(inputs);
    updateFreeMac(FreeMacButton::guestsOf(inputs_.queue));
    // The simulator-service line follows every new input, also one the rows do not show.
    updateSimulatorsLine(model.simulatorsDown ? inputs_.simulators : std::nullopt, inputs_.queue);
    // Status texts contain minutes, so the model can change with `now` alone, for example from
    // "ждёт 4 мин" to "ждёт 5 мин"; within the same minute an unchanged queue usually stops here.
    if (built_ && model == model_) return;
    if (!built_ || model.header != model_.header || model.opens != model_.opens) setHeader(model);
    setRows(model);
    if (!built_ || model.remainder != model_.remainder || model.opens != model_.opens) setRemainder(model);
    model_ = std::move(model);
    built_ = true;
}

// Returns null for a ticket without a row, including one hidden by the limit. The section keeps
// ownership, and the pointer dangles once the ticket leaves the shown rows.
JobRowView* QueueSection::row(const std::string& id) const {
    auto found = views_.find(id);
    return found == views_.end() ? nullptr : found->second;
}

void QueueSection::setHeader(const JobRows::Section& model) {
    delete header_;
    header_ = nullptr;
    if (!model.header) return;
    if (model.opens) {
        const QString title = QString::fromStdString(*model.header);
        auto* button = new QPushButton(TavrinDesign::withForwardChevron(title, layoutDirection()), this);
        // If the chevron was changed for the writing direction, the accessible name keeps the
        // title as the model wrote it.
        if (button->text() != title) button->setAccessibleName(title);
        button->setFont(TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout));
        button->setToolTip(openQueueTooltip());
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The callback is looked up at the click, not captured, because setInputs() may replace it
        // without rebuilding this button.
        connect(button, &QPushButton::clicked, this, [this] {
            if (inputs_.open) inputs_.open();
        });
        header_ = button;
    } else {
        QFont semibold = font();
        semibold.setWeight(QFont::DemiBold);
        header_ = new QueueWidgets::LineText(QString::fromStdString(*model.header), semibold, Tint::secondary, false, false, this);
    }
    layout_->insertWidget(0, header_, 0, Qt::AlignLeading);
}

// Jobs of other Macs run here: the owner may send them all back. The button stands under
// the rows only while there are such jobs.
void QueueSection::updateFreeMac(std::vector<QueueTicket> guests) {
    if (guests.empty()) {
        // deleteLater() keeps the button alive until control is back in the event loop, so a
        // handler of it that is still running can finish. The pointer is cleared at once, and
        // guests that arrive before then get a new button.
        if (freeMac_) freeMac_->deleteLater();
        freeMac_ = nullptr;
        return;
    }
    if (!freeMac_) {
        freeMac_ = new FreeMacButton({}, this);
        // The index is looked up because an optional header shifts the rows: the button goes to
        // index 3 with a header and to 2 without one.
        layout_->insertWidget(layout_->indexOf(rows_) + 1, freeMac_, 0, Qt::AlignLeading);
        freeMac_->show();
    }
    freeMac_->setGuests(std::move(guests));
}

void QueueSection::updateSimulatorsLine(const std::optional<SimHealth>& health, const std::vector<QueueTicket>& queue) {
    // One line per outage: it keeps its own progress and outcome while the service stays
    // down, and goes once the service answers.
    if (!health) {
        // Deleting the line drops its progress and outcome, so the next outage starts with a new
        // one. Deleting null on the calls without an outage does nothing.
        delete downLine_;
        downLine_ = nullptr;
    } else {
        if (!downLine_) {
            downLine_ = new SimulatorsDownLine(simulatorsLine_);
            simulatorsLine_->layout()->addWidget(downLine_);
        }
        downLine_->setValues(*health, queue);
    }
    simulatorsLine_->setVisible(health.has_value());
}

// Works in three steps: delete the views of tickets no longer shown, update or create a view for
// each row, then lay them out again if the order changed.
void QueueSection::setRows(const JobRows::Section& model) {
    std::vector<std::string> order;
    for (const JobRows::Row& r : model.rows) order.push_back(r.id);
    for (auto it = views_.begin(); it != views_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            // Deleting a widget also takes it out of its layout; erase() returns the next entry,
            // so the loop does not advance a second time.
            delete it->second;
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    for (const JobRows::Row& r : model.rows) {
        if (JobRowView* view = row(r.id)) view->set(r);
        else views_[r.id] = new JobRowView(r, rows_);
    }
    // A new view is not in the layout until this step, but a new id also changes the order, so it
    // gets added. From [a, b] to [b, c], a is deleted above, c is created, and b and c are added
    // in that order. removeWidget() does not delete the view, so its state survives the move.
    if (order != order_) {
        for (const std::string& id : order) rowsLayout_->removeWidget(views_[id]);
        for (const std::string& id : order) rowsLayout_->addWidget(views_[id]);
        order_ = std::move(order);
    }
}

void QueueSection::setRemainder(const JobRows::Section& model) {
    delete remainder_;
    remainder_ = nullptr;
    if (!model.remainder) return;
    if (model.opens) {
        auto* link = new QPushButton(QString::fromStdString(*model.remainder), this);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(openQueueTooltip());
        QPalette palette = link->palette();
        // The accent colour is resolved once, when the link is built, and stays until the
        // remainder or `opens` changes.
        palette.setColor(QPalette::ButtonText,
                         TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane).resolved(*this));
        link->setPalette(palette);
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; text-align: left; }"));
        connect(link, &QPushButton::clicked, this, [this] {
            if (inputs_.open) inputs_.open();
        });
        remainder_ = link;
    } else {
        remainder_ = new QueueWidgets::LineText(QString::fromStdString(*model.remainder), font(), Tint::secondary, false, false, this);
    }
    // Appended last; the guest button is inserted directly after the rows, so it stays above this
    // line even when it appears later.
    layout_->addWidget(remainder_, 0, Qt::AlignLeading);
}
