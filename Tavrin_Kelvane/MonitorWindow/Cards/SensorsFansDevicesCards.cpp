/*
 * Fills three cards from the same CardInputs: temperatures with a foldable remainder, fan bars
 * with their controls, and battery levels of devices. Each present() opens the card's block list
 * with begin(), places blocks under fixed or derived keys and closes it with end(), so a redraw
 * reaches existing widgets by key. Absent readings lead to fewer blocks. What has to outlast a
 * redraw, such as the fold in MoreSensors or the last reading in DeviceLine, is held by the
 * widgets themselves.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/SensorsFansDevicesCards.hpp"

#include "Tavrin_Kelvane/Fans/FanBars.hpp"
#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SensorsModel.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

namespace {

// The further sensors behind a toggle; unfolded or not, it stays so across redraws.
class MoreSensors : public QWidget {
public:
    explicit MoreSensors(QWidget* parent) : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(CardSection::spacing);
        toggle_ = new QToolButton(this);
        toggle_->setAutoRaise(true);
        toggle_->setCheckable(true);
        toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle_->setArrowType(Qt::RightArrow);
        toggle_->setFont(fontOfStyle(font(), TextStyle::callout));
        stack->addWidget(toggle_, 0, Qt::AlignLeading);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(CardSection::spacing);
        stack->addLayout(rows);
        // The list manages only the inner layout, so placing rows leaves the toggle above them
        // alone.
        rows_ = std::make_unique<BlockList>(rows);
        QObject::connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
            toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            // Folding hides the rows and keeps them, so unfolding needs no new reading.
            for (QWidget* row : rows_->blocks()) row->setVisible(open);
        });
    }
    void set(const std::vector<RowModel>& further) {
        toggle_->setText(QString::fromStdString(moreSensorsText(further.size())));
        rows_->begin();
        placeRows(*rows_, "", further);
        rows_->end();
        // A row placed just now knows nothing of the fold, so the toggle's state is applied again
        // to all of them. set() changes the toggle's text but never its checked state.
        for (QWidget* row : rows_->blocks()) row->setVisible(toggle_->isChecked());
    }
    QToolButton* toggle() const { return toggle_; }

private:
    QToolButton* toggle_;
    std::unique_ptr<BlockList> rows_;
};

// One device: its symbol, its name cut in the middle, then each battery level.
class DeviceLine : public QWidget {
public:
    explicit DeviceLine(QWidget* parent) : QWidget(parent) {
        line_ = new QHBoxLayout(this);
        line_->setContentsMargins(0, 0, 0, 0);
        line_->setSpacing(8);
        symbol_ = new CardSymbol(18, this);
        name_ = makeText(this, TextStyle::callout, false);
        // With an ignored width hint a long name cannot claim room from the battery levels; it
        // gets what they leave, but at least 40.
        name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name_->setMinimumWidth(40);
        line_->addWidget(symbol_, 0, Qt::AlignVCenter);
        line_->addWidget(name_, 1, Qt::AlignVCenter);
        line_->addSpacing(8 - 8);
    }
    void set(const DeviceBattery& device) {
        // An unchanged reading skips the rebuild of the level widgets below; shown_ is empty until
        // the first call, which therefore runs through.
        if (shown_ && *shown_ == device) return;
        shown_ = device;
        symbol_->set(deviceSymbol(device.kind), std::nullopt);
        const QString name = QString::fromStdString(device.name);
        // A label not yet laid out has no meaningful width, so the name is cut to no less than 160
        // pixels. The tooltip carries the full name.
        name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(name_->width(), 160)));
        name_->setToolTip(name);
        // The number of levels and their labels can differ between readings, so the groups are
        // built anew. Deleting a group also removes it from line_ and destroys its children, which
        // leaves only the stale pointers to clear.
        for (QWidget* level : levels_) delete level;
        levels_.clear();
        for (const DeviceLevel& level : deviceLevels(device)) {
            auto* group = new QWidget(this);
            auto* row = new QHBoxLayout(group);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(3);
            if (level.label) {
                QLabel* label = makeText(group, TextStyle::caption2, true);
                label->setText(QString::fromStdString(*level.label));
                row->addWidget(label, 0, Qt::AlignVCenter);
            }
            auto* battery = new CardSymbol(18, group);
            battery->set(level.symbol, level.low ? std::optional(CardColor::red) : std::nullopt);
            row->addWidget(battery, 0, Qt::AlignVCenter);
            auto* percent = new QueueWidgets::LineText(QString::number(level.level) + QStringLiteral("%"),
                                                       fontOfStyle(font(), TextStyle::callout), Tint::primary, false,
                                                       true, group);
            row->addWidget(percent, 0, Qt::AlignVCenter);
            line_->addWidget(group, 0, Qt::AlignVCenter);
            levels_.push_back(group);
        }
    }
    std::size_t levelCount() const { return levels_.size(); }

private:
    QHBoxLayout* line_;
    CardSymbol* symbol_;
    QLabel* name_;
    std::vector<QWidget*> levels_;
    std::optional<DeviceBattery> shown_;
};

}  // namespace

SensorsCard::SensorsCard(QWidget* parent) : StackCard(10, parent) {}

void SensorsCard::present(const CardInputs& inputs) {
    BlockList& b = blocks();
    b.begin();
    // Everything on this card waits for a sensor report, even the heat row, whose value comes from
    // the metrics.
    if (const auto& sensors = inputs.snapshot.sensors) {
        const TemperatureRows rows = temperatureRows(*sensors);
        CardSection& temperatures = placeSection(b, "temperatures", "Температура");
        // The section has a block list of its own, nested in the card's, so it needs its own
        // begin() and end() and its keys are separate from the card's.
        temperatures.blocks().begin();
        placeRows(temperatures.blocks(), "", rows.shown);
        // The toggle is placed only when there are sensors beyond the first five.
        if (rows.further.size() >= 1)
            temperatures.blocks()
                .place<MoreSensors>("more", [](QWidget* p) { return new MoreSensors(p); })
                .set(rows.further);
        temperatures.blocks().end();
        if (!sensors->hasFans)
            setText(b.place<QLabel>("passive", [](QWidget* p) { return makeText(p, TextStyle::callout, true, true); }),
                    "Вентилятора нет — пассивное охлаждение");
        placeRows(b, "heat:",
                  {{"Нагрев по тепловым зонам", thermalStateWord(inputs.snapshot.metrics.thermalState), std::nullopt, {}}});
    }
    b.end();
}

QToolButton* SensorsCard::moreButton() const {
    // Searches two levels down: the card's blocks for a section, then the section's list for
    // "more". A failed cast gives null, so the result is null when no section holds the toggle.
    // The cast away from const is there to reach blocks(); the search itself changes nothing.
    for (QWidget* block : const_cast<SensorsCard*>(this)->blocks().blocks())
        if (auto* section = dynamic_cast<CardSection*>(block))
            if (auto* more = dynamic_cast<MoreSensors*>(section->blocks().find("more"))) return more->toggle();
    return nullptr;
}

FansCard::FansCard(QWidget* parent) : StackCard(10, parent) {}

void FansCard::present(const CardInputs& inputs) {
    FanController& fans = inputs.monitor.fans();
    std::vector<FanInfo> list = fans.lastFans();
    // The controller's own list comes first; the sensor report's fans stand in only while that
    // list is empty.
    if (list.empty() && inputs.snapshot.sensors) list = inputs.snapshot.sensors->fans;
    BlockList& b = blocks();
    b.begin();
    b.place<FanBars>("bars", [](QWidget* p) { return new FanBars(p); }).setFans(list);
    FanControlBlock& control = b.place<FanControlBlock>("control", [&fans](QWidget* p) {
        auto* block = new FanControlBlock(fans, false, p);
        block->setFont(fontOfStyle(p->font(), TextStyle::callout));
        return block;
    });
    // The factory above runs only when the block is made, so the refresh stands outside it to
    // bring an existing block up to date on each redraw.
    control.refresh();
    // The note is placed only while the helper is ready.
    if (fans.helper().kind == FanController::HelperState::Kind::ready)
        setText(b.place<QLabel>("returns", [](QWidget* p) { return makeText(p, TextStyle::caption, true, true); }),
                "При выходе из Kelvane вентиляторы возвращаются к системе.");
    b.end();
}

DevicesCard::DevicesCard(QWidget* parent) : StackCard(8, parent) {}

void DevicesCard::present(const CardInputs& inputs) {
    // Lines are keyed by device id, not by position, so a device keeps its line and the reading
    // stored there when others come or go. Without extras or a device list nothing is placed.
    BlockList& b = blocks();
    b.begin();
    if (inputs.snapshot.extras && inputs.snapshot.extras->devices)
        for (const DeviceBattery& device : *inputs.snapshot.extras->devices)
            b.place<DeviceLine>("device:" + device.id(), [](QWidget* p) { return new DeviceLine(p); }).set(device);
    b.end();
}

}  // namespace Cards
