/*
 * Shows two bound settings, a checkbox and a list of memory ceilings, and writes the owner's
 * choices back through their bindings. After a write, reload() reads the values again and brings
 * the checkbox, the list and the helper line into step with them. The list's last item stores
 * nothing itself: chosen() restores the selection and openEditor() starts a CeilingEditor, whose
 * acceptance writes the ceiling.
 */
#include "Tavrin_Kelvane/Options/GuardOptions.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/Options/CeilingEditor.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int spacing = 6;
constexpr int minimumGap = 4;
// The value of "Другой…".
constexpr std::int64_t other = -1;

constexpr const char* ceilingText = "Лимит памяти для ИИ";

// The choices depend on the ceiling in force, so the list can change with the stored value; this
// is why reload() builds it anew. The last item carries the marker value and stands behind a
// separator.
std::vector<OptionPicker::Item> ceilingItems(std::int64_t current) {
    std::vector<OptionPicker::Item> items;
    for (std::int64_t megabytes : OverloadGuard::ceilingChoices(current))
        items.push_back({OptionTexts::ceilingText(megabytes), megabytes});
    items.push_back({QStringLiteral("Другой…"), other, true});
    return items;
}

}  // namespace

// `fans` is kept by reference and read on every reload, so it must outlive this widget.
GuardOptions::GuardOptions(const FanController& fans, OptionBinding<bool> simulators,
                           OptionBinding<std::int64_t> ceilingMB, std::uint64_t memoryBytes, QWidget* parent)
    : QWidget(parent), fans_(fans), simulators_(std::move(simulators)), ceilingMB_(std::move(ceilingMB)),
      memoryGB_(OptionTexts::memoryGB(memoryBytes)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    simulatorsCheck_ = new CheckRow("И симуляторы, запущенные ИИ", [this](bool on) {
        simulators_.set(on);
        reload();
    }, this);
    simulatorsCheck_->setToolTip("Симулятор iOS, с которым работает ИИ, тормозится и встаёт на паузу вместе с его "
                                 "задачами. Симуляторы, которые открыли вы, Kelvane не трогает.");
    layout->addWidget(simulatorsCheck_);

    auto* row = new QWidget(this);
    row->setToolTip("Сколько памяти может занять одна программа, запущенная ИИ. Больше — и ядро её закроет: Mac не "
                    "задохнётся, но задача ИИ прервётся. Ставит его помощник Kelvane.");
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(spacing);
    rowLayout->addWidget(new SecondaryLabel(ceilingText, row), 1);
    rowLayout->addSpacing(minimumGap);
    ceiling_ = OptionPicker::make(ceilingText, row);
    // activated follows a choice by the owner and not setCurrentIndex(), so the refilling in
    // reload() does not trigger another write. It also fires when the current item is picked
    // again.
    connect(ceiling_, &QComboBox::activated, this, [this](int index) { chosen(index); });
    rowLayout->addWidget(ceiling_);
    layout->addWidget(row);

    helper_ = new HelperNeededLine(fans_, QStringLiteral("Лимит памяти ставит помощник Kelvane."), this);
    const QFont base = font();
    helper_->setFont(TavrinDesign::fontOfSize(base, TavrinDesign::scaledPoints(TavrinDesign::TextStyle::callout, base)));
    layout->addWidget(helper_);
    reload();
}

OptionBinding<bool> GuardOptions::storedSimulators() {
    return {[] { return StoredOptions::flag(OverloadGuard::simulatorsKey, true); },
            [](bool on) { StoredOptions::setFlag(OverloadGuard::simulatorsKey, on); }};
}

OptionBinding<std::int64_t> GuardOptions::storedCeiling() {
    return {[] { return StoredOptions::integer(OverloadGuard::ceilingKey, OverloadGuard::defaultCeilingMB); },
            [](std::int64_t megabytes) { StoredOptions::setInteger(OverloadGuard::ceilingKey, megabytes); }};
}

CeilingEditor* GuardOptions::editor() const { return editor_; }

// The settings may have changed while the widget was hidden, so they are read again before it
// appears.
void GuardOptions::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}

void GuardOptions::reload() {
    simulatorsCheck_->setChecked(simulators_.get());
    const std::int64_t ceiling = ceilingMB_.get();
    OptionPicker::fill(ceiling_, ceilingItems(ceiling), ceiling);
    helper_->refresh();
    // The line shows while a ceiling above 0 is stored and the helper is in any state but ready;
    // with a ceiling of 0 or less it stays hidden.
    helper_->setVisible(ceiling > 0 && fans_.helper().kind != FanController::HelperState::Kind::ready);
}

// `index` counts the picker's rows, separator included, so the value is taken from the row's data
// and not from a position in ceilingItems().
void GuardOptions::chosen(int index) {
    const std::int64_t value = ceiling_->itemData(index).toLongLong();
    if (value != other) {
        ceilingMB_.set(value);
        reload();
        return;
    }
    // The picker stays on the ceiling in force until the editor is accepted.
    const std::int64_t ceiling = ceilingMB_.get();
    // The search value has the same type that OptionPicker::fill() stores. If no row holds the
    // ceiling, findData() gives -1 and nothing is selected.
    ceiling_->setCurrentIndex(ceiling_->findData(QVariant::fromValue<qlonglong>(ceiling)));
    customGB_ = OptionTexts::customStartGB(ceiling);
    openEditor();
}

void GuardOptions::openEditor() {
    // Closing an earlier editor makes it give up, which runs its empty cancel callback and leaves
    // the stored ceiling alone. editor_ is a QPointer, so it is null once a closed editor has been
    // deleted.
    if (editor_) editor_->close();
    editor_ = new CeilingEditor(
        customGB_, memoryGB_,
        [this](int gb) {
            customGB_ = gb;
            // The editor counts in gigabytes and the setting in megabytes: 10 becomes 10240.
            // Widening before the multiplication keeps large numbers from overflowing an int.
            ceilingMB_.set(static_cast<std::int64_t>(gb) * 1024);
            reload();
        },
        [] {}, this);
    editor_->popUpAbove(ceiling_);
}
