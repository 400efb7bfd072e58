// The multiplexer's terminals as a paired device sees and ends them.

#include "tavvan/RemoteAnswers.hpp"

#include <algorithm>

namespace RemoteServices {

// Without liveItems there are no sessions at all. Without a terminal source liveItems still runs,
// on an empty list.
std::vector<LiveProgressItem> HostParts::sessions() const {
    if (!liveItems) return {};
    return liveItems(quilloTerminals ? quilloTerminals() : std::vector<QuilloTerminal>{});
}

std::vector<QuilloTerminal> quilloTerminals(const HostParts& host) {
    return host.quilloTerminals ? host.quilloTerminals() : std::vector<QuilloTerminal>{};
}

QuilloAgentList quilloAgents(const HostParts& host) {
    return QuilloAgentList{QuilloSource::clientPath(host.client).has_value(), QuilloSource::templates(host.client)};
}

// Answers with the terminals that remain, or with an error text. The address is looked up in a
// fresh listing first, so one that has ended is reported as such and no kill is tried.
std::variant<std::vector<QuilloTerminal>, std::string> killQuillo(const std::string& address, const HostParts& host) {
    const std::vector<QuilloTerminal> before = quilloTerminals(host);
    const auto found = std::ranges::find(before, address, &QuilloTerminal::address);
    if (found == before.end()) return std::string("quillo kill: this quillo terminal has already ended");
    // A terminal whose origin is not stated counts as started elsewhere and is refused.
    if (!found->vantor.value_or(false)) return std::string("quillo kill: only terminals started from Kelvane can be ended here");
    // The client's own words are passed on only for a failure of kind quillo that has text; other
    // failures get the fixed sentence.
    if (const std::optional<QuilloSource::Failure> failure = QuilloSource::kill(address, host.client))
        return "quillo kill: " + (failure->kind == QuilloSource::Failure::Kind::quillo && !failure->text.empty()
                                      ? failure->text
                                      : std::string("qc is not installed on this Mac"));
    // The source may not have seen the terminal end yet.
    std::vector<QuilloTerminal> after = quilloTerminals(host);
    std::erase_if(after, [&](const QuilloTerminal& t) { return t.address == address; });
    return after;
}

}  // namespace RemoteServices
