#include "LinkCore/BlockedTerminalNotice.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/DelayedWork.hpp"

namespace BlockedTerminalNotice {

bool wantsQuillo(const RemotePushRegistration& device) { return device.quillo.value_or(true); }

void pushBlocked(const std::shared_ptr<BlockedTerminalSource>& source, std::shared_ptr<BlockedTerminalRules> rules,
                 double afterSeconds, Seams seams) {
    if (!seams.remoteEnabled) seams.remoteEnabled = [] { return RemoteIdentity::isEnabled(); };
    auto shared = std::make_shared<const Seams>(std::move(seams));
    std::weak_ptr<BlockedTerminalSource> weak = source;
    source->setOnBlocked([weak, rules, shared, afterSeconds](const QuilloTerminal& blocked) {
        DelayedWork::after(std::chrono::duration<double>(afterSeconds), [weak, rules, shared, blocked] {
            std::shared_ptr<BlockedTerminalSource> alive = weak.lock();
            if (!alive || !shared->remoteEnabled()) return;
            std::optional<QuilloTerminal> still = alive->stillBlocked(blocked);
            if (!still) return;
            std::optional<PushNotifier::Builder> message = rules->blockedTerminal(*still);
            if (!message) return;
            shared->notifier.send("quillo", std::nullopt, wantsQuillo, *message);
        });
    });
}

}  // namespace BlockedTerminalNotice
