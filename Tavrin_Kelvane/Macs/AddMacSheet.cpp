/*
 * Takes a pairing link from the field to the list of paired Macs and shows the outcome. The
 * button's enabled state follows the field's text, and both the click and Return lead to the same
 * adding step. A refusal keeps the sheet open with the text still in the field, while a success
 * reports the new id and then closes.
 */
#include "Tavrin_Kelvane/Macs/AddMacSheet.hpp"

#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// The list is kept by reference and must outlive the sheet. Both callbacks are called without a
// check for emptiness, so the caller has to pass both.
AddMacSheet::AddMacSheet(MyMacs& macs, std::function<void(const std::string& id)> added, std::function<void()> dismiss,
                         QWidget* parent)
    : QWidget(parent), macs_(macs), added_(std::move(added)), dismiss_(std::move(dismiss)) {
    using TavrinDesign::TextStyle;
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(accessLabel(QStringLiteral("Добавить Mac"), TextStyle::headline, Tint::primary, false, this));
    column->addWidget(accessLabel(
        QStringLiteral("На другом Mac откройте Tavrin Kelvane → «Устройства и доступ», включите доступ, нажмите "
                       "«Связать новое устройство…» и «Скопировать ссылку». Вставьте её здесь (Ctrl+V) или пришлите её "
                       "себе."),
        TextStyle::callout, Tint::primary, true, this));
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("tavrinvantor://pair?…"));
    column->addWidget(field_);
    error_ = accessLabel({}, TextStyle::caption, Tint::red, true, this);
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel_, &QPushButton::clicked, this, [this] { dismiss_(); });
    buttons->addWidget(cancel_);
    add_ = new QPushButton(QStringLiteral("Добавить"), this);
    add_->setDefault(true);
    // Matches the empty field; from here on the text's change signal switches it.
    add_->setEnabled(false);
    connect(add_, &QPushButton::clicked, this, [this] { add(); });
    buttons->addWidget(add_);
    column->addLayout(buttons);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { add_->setEnabled(!text.isEmpty()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // Return goes by the button's state, so on an empty field it does nothing.
        if (add_->isEnabled()) add();
    });

    // A link copied on the other Mac is taken as it is; any other clipboard text is not.
    const QString copied = QApplication::clipboard()->text();
    // Needs the connection to the change signal made above: setting the text is what enables the
    // button. Only the beginning is compared here; whether the link is usable is decided when it
    // is added.
    if (copied.startsWith(QStringLiteral("tavrinvantor://pair"))) field_->setText(copied);
}

void AddMacSheet::add() {
    const std::variant<MyMacs::Peer, MyMacs::AddRefusal> result = macs_.add(field_->text().toStdString());
    if (const auto* refusal = std::get_if<MyMacs::AddRefusal>(&result)) {
        // Any refusal other than the own link gets the general text.
        error_->setText(QString::fromUtf8(*refusal == MyMacs::AddRefusal::ownLink ? ownLinkText : notALinkText));
        error_->show();
        return;
    }
    // The id is handed over before the sheet is dismissed.
    added_(std::get<MyMacs::Peer>(result)->id());
    dismiss_();
}
