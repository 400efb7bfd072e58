#pragma once
// "Освободить Mac" in the queue section while jobs of other Macs run here: after the
// owner confirms, every such guest job is stopped (TERM, KILL 3 s later) and goes back to
// its own Mac. The stops wait for the queue's lock on the queue controls' thread, so the
// popover keeps drawing meanwhile; the section's list follows the queue.

#include "VantorCore/Queue/QueueTicket.hpp"

#include <QPushButton>

#include <vector>

class QMessageBox;

class FreeMacButton : public QPushButton {
public:
    explicit FreeMacButton(std::vector<QueueTicket> guests, QWidget* parent = nullptr);

    // The guest tickets of `queue`: those with a guest marker that run.
    static std::vector<QueueTicket> guestsOf(const std::vector<QueueTicket>& queue);

    void setGuests(std::vector<QueueTicket> guests) { guests_ = std::move(guests); }
    const std::vector<QueueTicket>& guests() const { return guests_; }
    // The confirmation while it is open, and its destructive button.
    QMessageBox* asking() const { return asking_; }
    QPushButton* confirmButton() const { return confirm_; }

    // Stops every guest job, in order.
    void freeMac();

private:
    void ask();

    std::vector<QueueTicket> guests_;
    QMessageBox* asking_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
