/*
 * Judges a guard command against a status and works out the configuration it leads to. The two
 * steps are separate: applied makes no checks, so refusal has to be asked first. Neither compares
 * the command's date with freshFor; that is left to the caller.
 */
#include "VantorCore/NetGuard/NetGuardCommand.hpp"

#include <algorithm>
#include <chrono>

std::string_view rawValue(NetGuardCommand::Action action) {
    switch (action) {
    case NetGuardCommand::Action::pause: return "pause";
    case NetGuardCommand::Action::resume: return "resume";
    case NetGuardCommand::Action::pin: return "pin";
    case NetGuardCommand::Action::unpin: return "unpin";
    }
    return {};
}

std::string_view rawValue(NetGuardCommand::Refusal refusal) {
    switch (refusal) {
    case NetGuardCommand::Refusal::off: return "off";
    case NetGuardCommand::Refusal::time: return "time";
    case NetGuardCommand::Refusal::unknown: return "unknown";
    case NetGuardCommand::Refusal::notWorking: return "notWorking";
    }
    return {};
}

void jsonEncode(Json::Writer& w, const NetGuardCommand::Action& action) { w.text(rawValue(action)); }

void jsonDecode(const Json::Value& v, NetGuardCommand::Action& action) {
    const std::string text = v.asText();
    // A new action must join this list as well as rawValue, or it would be written but not read
    // back.
    for (auto a : {NetGuardCommand::Action::pause, NetGuardCommand::Action::resume, NetGuardCommand::Action::pin,
                   NetGuardCommand::Action::unpin}) {
        if (rawValue(a) == text) {
            action = a;
            return;
        }
    }
    throw Json::JsonError("unknown action \"" + text + "\"");
}

std::optional<NetGuardCommand::Refusal> NetGuardCommand::refusal(const NetGuardStatus& status) const {
    if (!status.enabled) return Refusal::off;
    // These two need no duration, so they pass before minutes is looked at.
    if (action == Action::resume || action == Action::unpin) return std::nullopt;
    // 15 or 60 passes; 30 or no value at all is refused.
    if (!minutes || std::find(choices.begin(), choices.end(), *minutes) == choices.end()) return Refusal::time;
    if (action == Action::pause) return std::nullopt;
    if (!service) return Refusal::unknown;
    auto link = std::find_if(status.links.begin(), status.links.end(),
                             [&](const NetGuardLinkStatus& l) { return l.service.id == *service; });
    // The end test comes first because the end iterator must not be dereferenced.
    if (link == status.links.end() || !link->enabled) return Refusal::unknown;
    if (link->health != NetGuardHealth::ok) return Refusal::notWorking;
    return std::nullopt;
}

NetGuardConfig NetGuardCommand::applied(const NetGuardConfig& config) const {
    std::optional<Date> end;
    // Counted from the command's date, not from now: 15 minutes on a command 20 seconds old leave
    // 14 minutes 40 seconds. Without minutes the end stays empty, which means no time limit.
    if (minutes) end = date + std::chrono::duration_cast<Date::duration>(std::chrono::minutes(*minutes));
    NetGuardConfig copy = config;
    switch (action) {
    case Action::pause:
        copy.paused = true;
        copy.pausedUntil = end;
        // A pause drops the pin and a pin ends the pause, so neither leaves both in force. Resume
        // and unpin each clear only their own pair of fields.
        copy.pinned.reset();
        copy.pinnedUntil.reset();
        break;
    case Action::resume:
        copy.paused = false;
        copy.pausedUntil.reset();
        break;
    case Action::pin:
        copy.paused = false;
        copy.pausedUntil.reset();
        copy.pinned = service;
        copy.pinnedUntil = end;
        break;
    case Action::unpin:
        copy.pinned.reset();
        copy.pinnedUntil.reset();
        break;
    }
    return copy;
}
