#include "TermCore/Host/UnsentOutput.hpp"

#include "TermCore/Host/TermConnection.hpp"

namespace Term {

void UnsentOutput::join(TermConnection* connection) {
    std::lock_guard lock(mutex_);
    members_.insert(connection);
}

void UnsentOutput::leave(TermConnection* connection, std::size_t held) {
    {
        std::lock_guard lock(mutex_);
        if (members_.erase(connection) == 0) return;
    }
    held_ -= held;
}

std::shared_ptr<TermConnection> UnsentOutput::longestWaiting() {
    std::lock_guard lock(mutex_);
    TermConnection* chosen = nullptr;
    for (TermConnection* c : members_) {
        if (c->queuedBytes() == 0 || c->isClosed()) continue;
        if (chosen == nullptr || c->waitingSince() < chosen->waitingSince() ||
            (c->waitingSince() == chosen->waitingSince() && c->queuedBytes() > chosen->queuedBytes()))
            chosen = c;
    }
    // One being destroyed right now has nothing to give.
    return chosen != nullptr ? chosen->weak_from_this().lock() : nullptr;
}

bool UnsentOutput::makeRoom(TermConnection& asking, std::size_t more) {
    while (held_.load() + more > ceiling_) {
        std::shared_ptr<TermConnection> leaving = longestWaiting();
        // What is over is held by connections already closing, which give it back soon.
        if (!leaving) return true;
        if (leaving.get() == &asking) {
            asking.close();
            return false;
        }
        // Its close on this thread takes it out at once, and its bytes with it.
        leaving->close();
    }
    return true;
}

}  // namespace Term
