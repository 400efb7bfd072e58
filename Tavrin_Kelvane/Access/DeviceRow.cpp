/*
 * Lays out one device as a line of symbol, name, contact text and controls, with the lending
 * options below it where they apply. A click writes to RemoteIdentity, reads the stored permission
 * back into its box and then calls changed_. The row does not rearrange itself: bell and options
 * are settled in the constructor, and a change in them shows once the owner builds a new row.
 */
#include "Tavrin_Kelvane/Access/DeviceRow.hpp"

#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Runners/RunnerDeviceOptions.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeviceRow::DeviceRow(const RemoteIdentity::Device& device, bool notified, Date now, std::function<void()> changed,
                     QWidget* parent)
    : QWidget(parent), id_(device.id()), lastSeen_(device.lastSeen), changed_(std::move(changed)) {
    using TavrinDesign::TextStyle;
    const bool phone = AccessTexts::kind(device.name) == AccessTexts::DeviceKind::phone;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->addWidget(AccessSymbols::symbolView(AccessTexts::symbol(device.name), Tint::primary, 18, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(accessLabel(QString::fromStdString(device.name), TextStyle::callout, Tint::primary, false, this));
    contact_ = accessLabel(AccessTexts::contactLine(lastSeen_, now), TextStyle::caption, Tint::secondary, false, this);
    texts->addWidget(contact_);
    row->addLayout(texts);
    row->addStretch(1);
    if (notified) {
        bell_ = AccessSymbols::symbolView("bell.fill", Tint::secondary, 14, this);
        bell_->setToolTip(QStringLiteral("Уведомления включены"));
        row->addWidget(bell_);
    }

    // Each box shows its list as it is after the change, written or not.
    screen_ = new QCheckBox(QStringLiteral("Экран"), this);
    screen_->setChecked(RemoteIdentity::screenAllowed(id_));
    screen_->setToolTip(QString::fromUtf8(phone ? phoneScreenTip : macScreenTip));
    // clicked comes from the user's action and not from setChecked(), so correcting the box inside
    // the handler does not start it again.
    connect(screen_, &QCheckBox::clicked, this, [this](bool on) {
        RemoteIdentity::setScreen(id_, on);
        screen_->setChecked(RemoteIdentity::screenAllowed(id_));
        changed_();
    });
    row->addWidget(screen_);
    // For a phone runner_ stays null, which the test for the options below relies on.
    if (!phone) {
        runner_ = new QCheckBox(QStringLiteral("Ridero RE"), this);
        runner_->setChecked(RemoteIdentity::runnerAllowed(id_));
        runner_->setToolTip(QString::fromUtf8(runnerTip));
        connect(runner_, &QCheckBox::clicked, this, [this](bool on) {
            RemoteIdentity::setRunner(id_, on);
            runner_->setChecked(RemoteIdentity::runnerAllowed(id_));
            changed_();
        });
        row->addWidget(runner_);
    }
    revoke_ = new QPushButton(QStringLiteral("Отозвать"), this);
    connect(revoke_, &QPushButton::clicked, this, [this] {
        // Nothing is updated in the row itself, because the device it stands for is gone; the
        // owner hears of it through changed_.
        RemoteIdentity::revoke(id_);
        changed_();
    });
    row->addWidget(revoke_);
    // A Mac that may send jobs here: this Mac's lending options under its row.
    if (runner_ && runner_->isChecked()) {
        runnerOptions_ = new RunnerDeviceOptions(device, this);
        column->addWidget(runnerOptions_);
    }
}

// Touches just the contact text, so the boxes and the options keep their state.
void DeviceRow::setNow(Date now) { contact_->setText(AccessTexts::contactLine(lastSeen_, now)); }
