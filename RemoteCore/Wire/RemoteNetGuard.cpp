/*
 * Derives what the guard page shows from one record's fields, changing none; needsAttention builds
 * on state, while the other two search links in order.
 */
#include "RemoteCore/Wire/RemoteNetGuard.hpp"

#include <algorithm>

RemoteNetGuard::State RemoteNetGuard::state() const {
    if (paused) return State::paused;
    if (refused) return State::refused;
    if (cannotSwitch) return State::cannotSwitch;
    if (everythingDown) return State::down;
    // Comes before the pin test, so a pin with no active link still reads as checking.
    if (!active) return State::checking;
    if (pinned) return State::pinned;
    if (onBackup) return State::backup;
    return State::fine;
}

bool RemoteNetGuard::needsAttention() const {
    const State s = state();
    return s != State::checking && s != State::fine;
}

std::string RemoteNetGuard::linkName(const std::optional<std::string>& id) const {
    if (!id) return "";
    auto link = std::find_if(links.begin(), links.end(), [&](const RemoteNetLink& l) { return l.id == *id; });
    return link == links.end() ? "" : link->name;
}

bool RemoteNetGuard::isFoldable(const RemoteNetLink& link) const {
    if (link.health != "absent" && link.health != "unknown") return false;
    if (link.metered) return false;
    if (active && link.id == *active) return false;
    if (pinned && link.id == *pinned) return false;
    // When no link is enabled there is no primary, and a link that got this far is foldable.
    auto primary = std::find_if(links.begin(), links.end(), [](const RemoteNetLink& l) { return l.enabled; });
    return primary == links.end() || primary->id != link.id;
}
