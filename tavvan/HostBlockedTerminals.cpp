/*
 * Holds one mutex for the whole of each call into the source, so forget() returns only when no
 * such call is running, and later ones find a null pointer.
 */
#include "tavvan/HostBlockedTerminals.hpp"

#include "SessionCore/Quillo/QuilloSource.hpp"

void HostBlockedTerminals::setOnBlocked(OnBlocked onBlocked) {
    const std::lock_guard<std::mutex> hold(lock_);
    // After forget() the callback is simply dropped.
    if (source_) source_->onBlocked = std::move(onBlocked);
}

std::optional<QuilloTerminal> HostBlockedTerminals::stillBlocked(const QuilloTerminal& terminal) const {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!source_) return std::nullopt;
    return source_->stillBlocked(terminal);
}

void HostBlockedTerminals::forget() {
    const std::lock_guard<std::mutex> hold(lock_);
    source_ = nullptr;
}
