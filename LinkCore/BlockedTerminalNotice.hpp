#pragma once
// Tells the paired devices about a terminal of the outside multiplexer whose agent waits
// for the owner, when it still waits after a grace delay. Installed once by the session
// host on the multiplexer's live source; each report of a newly blocked terminal
// schedules one check, which pushes only if the terminal is still in the same blocked
// stretch, remote access is on and the rules find a notice due.

#include "LinkCore/PushNotifier.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <functional>
#include <memory>
#include <optional>

// What the notice needs of the multiplexer's live source.
class BlockedTerminalSource {
public:
    using OnBlocked = std::function<void(const QuilloTerminal&)>;
    virtual ~BlockedTerminalSource() = default;
    // Replaces the callback the source calls, on its own thread, with each terminal that
    // has just entered the blocked state.
    virtual void setOnBlocked(OnBlocked onBlocked) = 0;
    // The source's current record of `terminal` while it is still blocked in the same
    // stretch (same kind, same start); nothing when it went on, closed or blocked anew.
    virtual std::optional<QuilloTerminal> stillBlocked(const QuilloTerminal& terminal) const = 0;
};

// What the notice needs of the push rules: a message when a notice is due (the rules
// keep their own rate limit, under their own lock).
class BlockedTerminalRules {
public:
    virtual ~BlockedTerminalRules() = default;
    virtual std::optional<PushNotifier::Builder> blockedTerminal(const QuilloTerminal& terminal) = 0;
};

namespace BlockedTerminalNotice {

// The session host's grace delay.
inline constexpr double hostDelaySeconds = 45;

struct Seams {
    PushNotifier notifier{PushNotifier::Hooks{}};
    // Remote access is on; by default RemoteIdentity's marker.
    std::function<bool()> remoteEnabled;
};

// Installs the handler as the source's callback. The handler and its checks hold the
// source weakly and the rules strongly; checks run on the process's delayed-work thread.
void pushBlocked(const std::shared_ptr<BlockedTerminalSource>& source, std::shared_ptr<BlockedTerminalRules> rules,
                 double afterSeconds, Seams seams = {});

// A device wants these pushes unless it switched them off.
bool wantsQuillo(const RemotePushRegistration& device);

}  // namespace BlockedTerminalNotice
