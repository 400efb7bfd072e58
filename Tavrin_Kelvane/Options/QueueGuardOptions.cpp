/*
 * Builds a column of rows whose controls write to StoredOptions and are filled again from there by
 * reload. A picker choice or a tick on a numeric row goes through store, which writes and then
 * reloads; the two plain switches reload only when their write fails. The numeric rows share one
 * description type kept in numerics_, and their handlers find their entry by index. The
 * constructor creates every control before its closing reload, which touches them all.
 */
#include "Tavrin_Kelvane/Options/QueueGuardOptions.hpp"

#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

using Settings = QueueGuardSettings;

constexpr int queueOptionsSpacing = 6;
constexpr int queueOptionsMinimumGap = 4;

constexpr const char* slotsText = "Тяжёлых задач одновременно не больше";

QHBoxLayout* rowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(queueOptionsSpacing);
    return layout;
}

// Each item pairs the text shown with the number to store; the handlers below store an item's data
// and never parse its text.
std::vector<OptionPicker::Item> countItems(std::span<const int> choices) {
    std::vector<OptionPicker::Item> items;
    for (int count : choices) items.push_back({QString::number(count), count});
    return items;
}

std::vector<OptionPicker::Item> minuteItems(std::span<const int> choices, int current) {
    std::vector<OptionPicker::Item> items;
    for (int minutes : OptionTexts::durationItems(choices, current)) items.push_back({OptionTexts::minutesText(minutes), minutes});
    return items;
}

}  // namespace

QueueGuardOptions::QueueGuardOptions(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(queueOptionsSpacing);

    auto* slotsRow = new QWidget(this);
    slotsRow->setToolTip(
        "Очередь пускает столько задач сразу, если на Mac есть свободные ядра и память. Остальные ждут.");
    QHBoxLayout* slotsLayout = rowLayout(slotsRow);
    auto* slotsLabel = new QLabel(slotsText, slotsRow);
    slotsLabel->setWordWrap(true);
    slotsLayout->addWidget(slotsLabel, 1);
    slotsLayout->addSpacing(queueOptionsMinimumGap);
    slots_ = OptionPicker::make(slotsText, slotsRow);
    // QComboBox sends activated only when the user picks an item, so refilling the picker in
    // reload does not write a value back.
    connect(slots_, &QComboBox::activated, this, [this](int index) {
        store(Settings::slotsKey, slots_->itemData(index).toInt());
    });
    slotsLayout->addWidget(slots_);
    layout->addWidget(slotsRow);

    afterJob_ = new CheckRow("Выключать симуляторы задачи после неё", [this](bool on) {
        // A switch that could not be saved is set back to the stored value, so the tick does not
        // claim a change that was not made.
        if (!StoredOptions::setFlag(Settings::afterJobKey, on)) reload();
    }, this);
    afterJob_->setToolTip("Симуляторы, которые задача запустила сама, выключаются, когда она кончается. Задача может "
                          "оставить их: `--keep-simulator`.");
    layout->addWidget(afterJob_);
    idle_ = new CheckRow("Выключать брошенные симуляторы ИИ через 15 мин", [this](bool on) {
        if (!StoredOptions::setFlag(Settings::idleKey, on)) reload();
    }, this);
    idle_->setToolTip("Симуляторы, которые запустил ИИ вне очереди и о которых он 15 минут не вспоминал, Kelvane "
                      "выключает. Ваши симуляторы не трогает.");
    layout->addWidget(idle_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // The numbers are the fallback used while nothing is stored and the value a tick stores, here
    // 10 minutes. The durations member keeps its default of true, so the choices are shown as
    // times.
    addNumeric({Settings::silentKey, Settings::defaultSilent, 10, Settings::silentChoices},
               "Предупреждать, если задача ИИ молчит",
               "Задача в очереди ИИ, которая столько времени не грузит процессор и диск и ничего не выводит, "
               "помечается в очереди. Если за ней ждут другие, придёт уведомление.");
    addNumeric({Settings::stopSilentKey, Settings::defaultStopSilent, 30, Settings::stopSilentChoices},
               "Останавливать молчащую задачу, если её ждут",
               "Молчащая задача останавливается вместе со всеми своими процессами, только если другая задача ждёт её "
               "места в очереди. Задачу, которую Kelvane сам придержал из-за нагрузки, это не касается. Задачу с "
               "симулятором, чья служба не отвечает, Kelvane останавливает сразу.");
    addNumeric({Settings::limitKey, Settings::defaultLimit, 120, Settings::limitChoices}, "Ограничить время ridero RE",
               "Задача в очереди ИИ, которая идёт дольше, останавливается вместе со всеми своими процессами, и очередь "
               "идёт дальше. ИИ может дать своей задаче другой лимит.");
    // The trailing false makes the picker list plain counts. With a fallback of 0 the row stays
    // unticked until a number is stored, and ticking it stores 2.
    addNumeric({Settings::simulatorJobsKey, 0, 2, Settings::simulatorJobsChoices, false},
               "Не больше задач с симулятором одновременно",
               "Задачи с симулятором тяжелы для памяти. Сверх этого числа они ждут, а другие задачи идут мимо них.");
    reload();
}

// Adds one row at the end of the column and its entry at the end of numerics_. Both controls are
// set in the parameter before it is pushed, since the vector keeps a copy and reload uses the
// pointers in that copy.
void QueueGuardOptions::addNumeric(Numeric numeric, const char* text, const char* tooltip) {
    auto* row = new QWidget(this);
    row->setToolTip(tooltip);
    QHBoxLayout* layout = rowLayout(row);
    // This is the position the push_back at the end will give the entry. The handlers capture the
    // index and not a reference, because the vector may move its entries when it grows. Entries
    // must therefore never be removed or reordered.
    const std::size_t index = numerics_.size();
    numeric.check = new CheckRow(text, [this, index](bool on) {
        const Numeric& n = numerics_[index];
        // Off is stored as 0 in the same key, so the earlier number is not kept: a row set to 45,
        // unticked and ticked again, returns to its ticked value.
        store(n.key, on ? n.ticked : 0);
    }, row);
    layout->addWidget(numeric.check, 1);
    layout->addSpacing(queueOptionsMinimumGap);
    numeric.picker = OptionPicker::make(text, row);
    connect(numeric.picker, &QComboBox::activated, this, [this, index](int item) {
        const Numeric& n = numerics_[index];
        store(n.key, n.picker->itemData(item).toInt());
    });
    layout->addWidget(numeric.picker, 0, Qt::AlignTop);
    // The cast relies on the constructor having installed a QVBoxLayout before the first call. The
    // explicit this is needed because the local variable hides the member function layout().
    static_cast<QVBoxLayout*>(this->layout())->addWidget(row);
    numerics_.push_back(numeric);
}

// Reloads whether or not the write succeeded: after a success the row's picker appears or
// disappears with the new value, and after a failure the controls return to what is stored.
void QueueGuardOptions::store(std::string_view key, int value) {
    StoredOptions::setInteger(key, value);
    reload();
}

void QueueGuardOptions::showEvent(QShowEvent* event) {
    // Values may have changed elsewhere while the widget was hidden, so they are read again before
    // it appears.
    reload();
    QWidget::showEvent(event);
}

void QueueGuardOptions::reload() {
    const auto stored = [](std::string_view key, int fallback) {
        // The store holds 64-bit numbers and the pickers use int. A number outside the int range
        // is held at the nearest limit before the cast, so a huge value cannot turn into a small
        // or negative one.
        return static_cast<int>(std::clamp<std::int64_t>(StoredOptions::integer(key, fallback), std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    OptionPicker::fill(slots_, countItems(Settings::slotChoices), stored(Settings::slotsKey, Settings::defaultSlots));
    // Both switches count as on until a value is stored.
    afterJob_->setChecked(StoredOptions::flag(Settings::afterJobKey, true));
    idle_->setChecked(StoredOptions::flag(Settings::idleKey, true));
    for (Numeric& n : numerics_) {
        const int value = stored(n.key, n.fallback);
        // Zero and negative numbers both mean off: the tick is cleared and the picker hidden.
        n.check->setChecked(value > 0);
        n.picker->setVisible(value >= 1);
        // A stored duration that is not among the choices, say 45, is added to the list by
        // durationItems so that it has an item of its own. Counts list the fixed choices alone.
        OptionPicker::fill(n.picker, n.durations ? minuteItems(n.choices, value) : countItems(n.choices), value);
    }
}
