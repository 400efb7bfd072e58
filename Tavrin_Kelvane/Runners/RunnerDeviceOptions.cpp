/*
 * Two pickers store this Mac's lending settings as soon as a choice is made, above a note that
 * names the other device. Qt emits the activated signal only for the user's own choices, so
 * filling a picker from code stores nothing. The ceiling tag `other` is a command and not a size:
 * it opens an editor, whose accepted value comes back through applyCustom. Each change of the
 * ceiling ends in showCeiling, which rebuilds the list around ceilingMB_.
 */
#include "Tavrin_Kelvane/Runners/RunnerDeviceOptions.hpp"

#include "Platform/HostStats.hpp"
#include "Platform/ProcFs.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Options/CeilingEditor.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using TavrinDesign::TextStyle;

constexpr std::int64_t guestStandardSizes[] = {4096, 6144, 8192, 12288};

constexpr const char* guestCeilingTip =
    "Сколько памяти может занять задача с другого Mac, все её программы вместе. Больше — и задача уйдёт обратно на "
    "свой Mac; программу, которая одна займёт больше, ядро закроет сразу. «Как для ИИ» — тот же лимит, что у задач "
    "ИИ этого Mac. Нужен помощник Kelvane с правами администратора, как для лимита памяти ИИ.";

constexpr const char* lendingNoteTail =
    " идут здесь под вашей учётной записью, только пока вы не за этим Mac, он на зарядке и крышка открыта. Коснётесь "
    "Mac — задача встанет на паузу; отойдёте в течение минуты — продолжится, останетесь — уйдёт обратно. Когда Mac "
    "перегревается, задача ждёт, пока он остынет.";

// Hands the new picker back through the reference and returns a row without a parent, which the
// caller must put into a layout or set on a widget. The label and the picker belong to `owner`, so
// that widget decides how long they live.
QHBoxLayout* lendingPickerRow(const QString& title, QComboBox*& picker, QWidget* owner) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(accessLabel(title, TextStyle::callout, Tint::primary, false, owner));
    picker = OptionPicker::make(title, owner);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(picker);
    row->addStretch(1);
    return row;
}

}  // namespace

RunnerDeviceOptions::RunnerDeviceOptions(const RemoteIdentity::Device& device, QWidget* parent)
    : QWidget(parent), minutes_(RemoteIdentity::idleMinutes()), ceilingMB_(RemoteIdentity::guestCeilingMB()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TavrinDesign::leadingMargins(*this, {30, 0, 0, 0}));
    layout->setSpacing(4);

    layout->addLayout(lendingPickerRow(QStringLiteral("Свободен через"), minutesPicker_, this));
    std::vector<OptionPicker::Item> minutes;
    for (const std::int64_t choice : RemoteIdentity::idleChoices)
        minutes.push_back({QString::number(choice) + QStringLiteral(" мин"), choice});
    OptionPicker::fill(minutesPicker_, minutes, minutes_);
    connect(minutesPicker_, &QComboBox::activated, this,
            [this](int index) { setMinutes(minutesPicker_->itemData(index).toLongLong()); });

    // This row gets a widget of its own so that one tooltip covers both the label and the picker;
    // the minutes row needs none and is added as a bare layout.
    auto* memory = new QWidget(this);
    memory->setToolTip(QString::fromUtf8(guestCeilingTip));
    QHBoxLayout* memoryRow = lendingPickerRow(QStringLiteral("Память на задачу"), ceilingPicker_, memory);
    // A layout set on a widget takes the style's margins by default, which would push this row out
    // of line with the minutes row above.
    memoryRow->setContentsMargins(0, 0, 0, 0);
    memory->setLayout(memoryRow);
    layout->addWidget(memory);
    connect(ceilingPicker_, &QComboBox::activated, this,
            [this](int index) { setCeiling(ceilingPicker_->itemData(index).toLongLong()); });
    showCeiling();

    // The name between isolates: a right-to-left name keeps the sentence in order.
    note_ = accessLabel(QStringLiteral("Задачи с \u2068") + QString::fromStdString(device.name) + QStringLiteral("\u2069") +
                            QString::fromUtf8(lendingNoteTail),
                        TextStyle::caption, Tint::secondary, true, this);
    layout->addWidget(note_);
}

// An unusual size in force gets an entry of its own, so the picker can show it. 10240 gives 4096,
// 6144, 8192, 10240, 12288; 8192 is already there and is not repeated; 0 or less leaves the four
// standard sizes.
std::vector<std::int64_t> RunnerDeviceOptions::memoryChoices(std::int64_t ceilingMB) {
    std::vector<std::int64_t> sizes(std::begin(guestStandardSizes), std::end(guestStandardSizes));
    if (ceilingMB > 0 && std::find(sizes.begin(), sizes.end(), ceilingMB) == sizes.end()) {
        sizes.push_back(ceilingMB);
        std::sort(sizes.begin(), sizes.end());
    }
    return sizes;
}

CeilingEditor* RunnerDeviceOptions::editor() const { return editor_; }

void RunnerDeviceOptions::setMinutes(std::int64_t minutes) {
    minutes_ = minutes;
    RemoteIdentity::setIdleMinutes(minutes);
}

// Every tag except `other` is stored as it stands, 0 included. `other` returns early, so it never
// reaches ceilingMB_ or the stored setting.
void RunnerDeviceOptions::setCeiling(std::int64_t tag) {
    if (tag == other) {
        // The editor starts at the current size in whole gigabytes, rounded down and at least 1:
        // 6656 MB gives 6, while 512 MB or the 0 tag gives 1.
        customGB_ = ceilingMB_ < 1024 ? 1 : static_cast<int>(ceilingMB_ / 1024);
        custom_ = true;
        // The user's pick has already moved the box to the "Другой…" item. Filling the list again
        // selects ceilingMB_, so a dismissed editor leaves nothing to undo in the picker.
        showCeiling();  // still the size in force
        openEditor();
        return;
    }
    ceilingMB_ = tag;
    RemoteIdentity::setGuestCeilingMB(tag);
    showCeiling();
}

void RunnerDeviceOptions::applyCustom(int gb) {
    // Widened to 64 bits before the multiplication; 10 GB becomes 10240 MB. No standard size
    // matches that, so showCeiling adds an entry for it.
    ceilingMB_ = static_cast<std::int64_t>(gb) * 1024;
    RemoteIdentity::setGuestCeilingMB(ceilingMB_);
    custom_ = false;
    showCeiling();
}

// The whole list is rebuilt each time because its entries depend on ceilingMB_: a former custom
// size disappears once another one is in force. A ceiling of 0 matches the "Как для ИИ" entry,
// which memoryChoices never produces itself.
void RunnerDeviceOptions::showCeiling() {
    std::vector<OptionPicker::Item> items;
    for (const std::int64_t size : memoryChoices(ceilingMB_)) items.push_back({OptionTexts::formatMegabytesAsGB(size), size});
    items.push_back({QStringLiteral("Как для ИИ"), 0});
    items.push_back({QStringLiteral("Другой…"), other, true});
    OptionPicker::fill(ceilingPicker_, items, ceilingMB_);
}

void RunnerDeviceOptions::openEditor() {
    // One editor at a time. editor_ is a QPointer, so it reads null once the earlier editor has
    // been deleted and this check never touches a dead object.
    if (editor_) editor_->close();
    const int memoryGB = OptionTexts::memoryGB(HostStats::physicalMemory(ProcFs::defaultRoot));
    // The first callback stores the accepted size. The second only clears custom_, leaving the
    // ceiling and its stored value as they were.
    editor_ = new CeilingEditor(
        customGB_, memoryGB, [this](int gb) { applyCustom(gb); }, [this] { custom_ = false; }, this);
    editor_->popUpAbove(ceilingPicker_);
}
