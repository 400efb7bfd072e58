#pragma once
// The session host's multiplexer source as the blocked-terminal notice sees it. The notice
// holds it weakly and its delayed checks may still run while the host winds down, so the
// link to the source is cut (under a lock) before the source itself goes.

#include "LinkCore/BlockedTerminalNotice.hpp"

#include <mutex>

class QuilloSource;

class HostBlockedTerminals : public BlockedTerminalSource {
public:
    explicit HostBlockedTerminals(QuilloSource& source) : source_(&source) {}
    ~HostBlockedTerminals() override { forget(); }
    HostBlockedTerminals(const HostBlockedTerminals&) = delete;
    HostBlockedTerminals& operator=(const HostBlockedTerminals&) = delete;

    // Sets the source's blocked callback: call before the source starts.
    void setOnBlocked(OnBlocked onBlocked) override;
    std::optional<QuilloTerminal> stillBlocked(const QuilloTerminal& terminal) const override;
    // From now on every check finds nothing.
    void forget();

private:
    mutable std::mutex lock_;
    QuilloSource* source_;
};
