/*
 * Builds the whole column once in the constructor; present() then refills the same widgets and
 * shows or hides them. The fans, the AI processes and the health score come from the snapshot
 * passed in, while the queue, the simulator health and the fan helper's state are read from the
 * Monitor at each call. The Monitor is held by reference and used by the click handlers too, so it
 * must outlive the column. The widgets belong to their Qt parents.
 */
#include "Tavrin_Kelvane/MonitorWindow/SideColumn.hpp"

#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/AITasks.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewCard.hpp"
#include "Tavrin_Kelvane/Queue/HealthButton.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QHBoxLayout>
#include <QFont>
#include <QAbstractButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using TavrinDesign::TextStyle;

constexpr int sideCardPadding = 16;
constexpr int sideCardSpacing = 10;
constexpr int columnSpacing = 16;
constexpr int sideSymbolSide = 16;
constexpr int chevronSide = 10;
constexpr int sideQueueLimit = 5;

// The symbol and the title of a card in the headline font.
QWidget* headline(std::string_view symbol, const QString& title, QWidget* parent) {
    // parent must not be null: the headline font is derived from its font.
    auto* label = new QWidget(parent);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new FrameSymbols::SymbolView(symbol, Tint::primary, sideSymbolSide, label));
    row->addWidget(new QueueWidgets::LineText(title, TavrinDesign::fontOfStyle(parent->font(), TextStyle::headline),
                                              Tint::primary, true, false, label),
                   1);
    return label;
}

// A button that draws nothing of its own: its row of children is the label.
class PlainButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so even a button that paints nothing has to
    // define it.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

int SideColumn::widthFor(const QFont& font) {
    // A text scale of 1.25 gives 375; a scale of 0.9 would give 270, and the maximum keeps it at
    // 300. Rounding up avoids losing a part of a pixel.
    return std::max(columnWidth, static_cast<int>(std::ceil(columnWidth * TavrinDesign::textScale(font))));
}

SideColumn::SideColumn(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(columnSpacing);

    fans_ = new OverviewCard(sideCardPadding, this);
    fans_->content()->setSpacing(sideCardSpacing);
    fans_->content()->addWidget(headline("fanblades", QStringLiteral("Вентиляторы"), fans_));
    // When no content is made, the card keeps just its headline and fansContent_ stays null, which
    // present() checks.
    if (std::unique_ptr<ModuleCardContent> content = makeModuleCard(MonitorModule::fans, fans_)) {
        // The widget passes to its Qt parent here; left in the unique_ptr, it would be deleted at
        // the end of this block.
        fansContent_ = content.release();
        fans_->content()->addWidget(fansContent_);
    }
    column->addWidget(fans_);

    auto* ai = new OverviewCard(sideCardPadding, this);
    ai->content()->setSpacing(sideCardSpacing);
    header_ = new PlainButton(ai);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setToolTip(QStringLiteral("Все ridero RE: идут, ждут и завершённые"));
    header_->setAccessibleName(QStringLiteral("Очередь ИИ"));
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    QWidget* title = headline("list.bullet.rectangle", QStringLiteral("Очередь ИИ"), header_);
    auto* chevron = new FrameSymbols::SymbolView("chevron.forward", Tint::secondary, chevronSide, header_);
    // Without this the symbol and the title would lie over the button and be the targets of the
    // mouse; now the events reach header_ itself.
    for (QWidget* part : {title, static_cast<QWidget*>(chevron)}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(chevron);
    header_->setMinimumHeight(title->sizeHint().height());
    connect(header_, &QAbstractButton::clicked, this, [this] { MainWindow::show(monitor_, MainSection::queue); });
    ai->content()->addWidget(header_);

    // The section starts with an empty queue and gets its tickets at the first present().
    QueueSection::Inputs inputs;
    inputs.limit = sideQueueLimit;
    inputs.open = [this] { MainWindow::show(monitor_, MainSection::queue); };
    queue_ = new QueueSection(inputs, ai);
    ai->content()->addWidget(queue_);
    empty_ = new QueueWidgets::LineText(QStringLiteral("Очередь пуста"), font(), Tint::secondary, true, false, ai);
    ai->content()->addWidget(empty_);
    tasks_ = new AITasksList(monitor_, true, ai);
    ai->content()->addWidget(tasks_);
    column->addWidget(ai);

    health_ = new HealthButton(Health{}, this);
    // The Health it is made with is a placeholder, so the button stays hidden until present()
    // brings a score.
    health_->hide();
    column->addWidget(health_, 0, Qt::AlignLeading);
    // Takes up the height left over, so the cards stay together at the top.
    column->addStretch(1);
}

void SideColumn::present(const VantorSnapshot& shown, const MetricHistory& history) {
    const bool fans = (shown.sensors && !shown.sensors->fans.empty()) ||
                      monitor_.fans().helper().kind == FanController::HelperState::Kind::ready;
    fans_->setVisible(fans);
    // While the card is hidden its content is not refreshed; it is filled again in the same call
    // that shows it.
    if (fans && fansContent_) fansContent_->present(CardInputs{shown, history, monitor_});

    // The queue stays live while the page is paused.
    const std::vector<QueueTicket>& queue = monitor_.jobQueue();
    // A fresh Inputs each time, so the limit and the open handler have to be set again along with
    // the queue.
    QueueSection::Inputs inputs;
    inputs.queue = queue;
    inputs.simulators = monitor_.simHealth();
    inputs.limit = sideQueueLimit;
    inputs.open = [this] { MainWindow::show(monitor_, MainSection::queue); };
    queue_->setInputs(std::move(inputs), Clock::now());
    // Both conditions read the same queue, so exactly one of the list and the empty text is
    // visible.
    queue_->setVisible(!queue.empty());
    empty_->setVisible(queue.empty());
    tasks_->set(shown.aiTasks);

    // Without a score the button keeps its last one and is merely hidden.
    if (shown.health) health_->setHealth(*shown.health);
    health_->setVisible(shown.health.has_value());
}
