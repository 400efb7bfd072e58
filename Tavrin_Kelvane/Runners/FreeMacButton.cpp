/*
 * Turns one click into a confirmed stop of the guest jobs the button was given. A click opens a
 * question box; its finished signal clears the two stored pointers and, when the destructive
 * button was the one pressed, hands each held ticket's id to the shared queue controls. The
 * tickets are the button's own copy, so the list has to be renewed with setGuests when the queue
 * changes.
 */
#include "Tavrin_Kelvane/Runners/FreeMacButton.hpp"

#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QMessageBox>

FreeMacButton::FreeMacButton(std::vector<QueueTicket> guests, QWidget* parent)
    : QPushButton(QStringLiteral("Освободить Mac"), parent), guests_(std::move(guests)) {
    setIcon(QIcon(AccessSymbols::picture("hand.raised", QueueWidgets::color(Tint::primary, palette()), 14,
                                         devicePixelRatioF())));
    setToolTip(QStringLiteral("Остановить все чужие задачи на этом Mac: они вернутся на свой Mac."));
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    connect(this, &QPushButton::clicked, this, [this] { ask(); });
}

// Both conditions must hold: a guest ticket that still waits is left out, and so is a running job
// of this Mac. Queue order is kept.
std::vector<QueueTicket> FreeMacButton::guestsOf(const std::vector<QueueTicket>& queue) {
    std::vector<QueueTicket> guests;
    for (const QueueTicket& ticket : queue)
        if (ticket.guest && ticket.state == QueueTicket::State::running) guests.push_back(ticket);
    return guests;
}

void FreeMacButton::ask() {
    // A non-null asking_ doubles as the "question is open" flag, so a second click opens no second
    // box.
    if (asking_) return;
    asking_ = new QMessageBox(this);
    asking_->setAttribute(Qt::WA_DeleteOnClose);
    asking_->setIcon(QMessageBox::Warning);
    asking_->setWindowTitle(QStringLiteral("Tavrin Kelvane"));
    asking_->setText(QStringLiteral("Освободить этот Mac?"));
    asking_->setInformativeText(
        QStringLiteral("Задачи других Mac, которые идут здесь, будут остановлены и вернутся на свои Mac."));
    confirm_ = asking_->addButton(QStringLiteral("Освободить Mac"), QMessageBox::DestructiveRole);
    QPushButton* cancel = asking_->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Return and Escape both land on cancel, so the jobs stop only after a deliberate press.
    asking_->setDefaultButton(cancel);
    asking_->setEscapeButton(cancel);
    connect(asking_, &QMessageBox::finished, this, [this] {
        // The pressed button has to be read before the pointers are cleared. The box deletes
        // itself on close, so neither pointer may outlive this handler.
        const bool confirmed = asking_ && asking_->clickedButton() == confirm_;
        asking_ = nullptr;
        confirm_ = nullptr;
        if (confirmed) freeMac();
    });
    asking_->open();
}

void FreeMacButton::freeMac() {
    // Uses the tickets held at the moment of confirmation: a setGuests call while the question was
    // open changes what is stopped.
    for (const QueueTicket& ticket : guests_) QueueControls::shared().stop(ticket.id);
}
