// The status page of paired devices with what only the session host knows: the assistant
// connector, the live AI sessions, the tightest AI quota and whether a quit proposal waits.

#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Services/RemoteServices.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <algorithm>

namespace RemoteServices {

std::optional<TightestQuota> tightestQuota(const AIQuota& quota, Date now) {
    std::optional<TightestQuota> least;
    for (const AIQuota::Provider& provider : quota.providers) {
        const std::optional<AIQuota::Window> window = provider.tightest(now);
        // Strictly less: on equal values the provider read first stays.
        if (window && (!least || window->remaining < least->left)) least = TightestQuota{provider.name(), window->remaining};
    }
    return least;
}

RemoteStatus statusPage(const HostParts& host) {
    RemoteStatus page = statusPage();
    const Date now = Clock::now();

    page.claudeRemote = ClaudeRemote::loadSettings().enabled;
    std::vector<ClaudeRemote::Grant> grants;
    try {
        grants = ClaudeRemote::loadGrants();
    } catch (const ClaudeRemote::ConnectorError&) {
        // Grants that cannot be read count as none: the page is built from what is there.
    }
    page.claudeConnections = static_cast<std::int64_t>(grants.size());
    page.claudeLastCall.reset();
    for (const ClaudeRemote::Grant& grant : grants)
        if (grant.lastCall && (!page.claudeLastCall || *grant.lastCall > *page.claudeLastCall)) page.claudeLastCall = grant.lastCall;

    const std::vector<LiveProgressItem> sessions = host.sessions();
    page.aiWaiting = std::ranges::count(sessions, LiveProgressState::waiting, &LiveProgressItem::state);
    page.aiWorking = std::ranges::count(sessions, LiveProgressState::working, &LiveProgressItem::state);

    if (const std::optional<TightestQuota> tightest = tightestQuota(AIQuotaReader::load(), now)) {
        page.aiQuotaName = tightest->name;
        page.aiQuotaLeft = tightest->left;
    }
    page.aiProposal = currentProposal(now).has_value();
    return page;
}

}  // namespace RemoteServices
