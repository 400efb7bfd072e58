// The AI page of paired devices, the quit proposal it shows and the owner's answers to it.
// An answer is not carried out here: the running application takes it from the
// remote-answers file.

#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <algorithm>
#include <cmath>

namespace RemoteServices {

namespace {

// A proposal older than this is no longer shown nor answerable.
constexpr double proposalShown = 900;
// A status file older than this means the application does not run.
constexpr double applicationAlive = 60;

// One refusal covers a proposal that has expired, been replaced or never existed, and an item that
// is missing or already answered.
RemoteResult noLongerWaiting() {
    return result(false, "This proposal no longer waits for an answer.", "Это предложение уже не ждёт ответа.",
                  "ההצעה הזו כבר לא ממתינה לתשובה.");
}

}  // namespace

// Returns the first pending suggestion, in the order the store gives them, that is younger than
// 900 seconds; one aged exactly 900 is skipped. The AI page, the status page and answerProposal
// all call this, so what a device is shown and what it may answer follow the same rule.
std::optional<RemoteProposal> currentProposal(Date now) {
    for (const QuitSuggestion& s : VantorStore::pendingSuggestions()) {
        if (Clock::secondsBetween(s.created, now) >= proposalShown) continue;
        RemoteProposal proposal{s.id, s.created, s.source, s.reason, {}};
        for (const QuitSuggestion::Item& item : s.items) {
            // Stays empty while the owner has not decided about this item, and only such items can
            // still be answered. If an item is listed as both quit and kept, "quit" wins.
            std::optional<std::string> answer;
            if (s.quits(item.name)) answer = "quit";
            else if (s.keeps(item.name)) answer = "kept";
            // The shift by 20 turns bytes into whole mebibytes, rounding down: 1,572,864 bytes
            // become 1. A CPU share that is NaN or infinite becomes 0, as llround has no
            // meaningful result for it; 12.5 becomes 13.
            proposal.items.push_back(RemoteProposalItem{item.name, item.bundlePath,
                                                        static_cast<std::int64_t>(item.memoryBytes >> 20),
                                                        std::isfinite(item.cpuPercent) ? std::llround(item.cpuPercent) : 0,
                                                        std::move(answer)});
        }
        return proposal;
    }
    return std::nullopt;
}

// One reading of the clock serves the proposal, the quota, the queue and the page's own time, so
// the parts agree on what has expired. Without a quota source on the host that field stays unset.
RemoteAI aiPage(const HostParts& host) {
    const Date now = Clock::now();
    RemoteAI page;
    page.sessions = host.sessions();
    page.proposal = currentProposal(now);
    page.at = now;
    if (host.quota) page.quota = host.quota->remoteQuota(now, AIQuota::knownProviders());
    page.queue = static_cast<std::int64_t>(JobQueue::shown(JobQueue::current(now), now).size());
    return page;
}

// Looks the proposal up afresh, since the device may answer from a page it loaded long ago.
RemoteResult answerProposal(const RemoteProposalAnswer& answer) {
    const Date now = Clock::now();
    const std::optional<RemoteProposal> proposal = currentProposal(now);
    // A newer proposal may have taken the place of the one on the device's screen; the id keeps
    // the answer from landing on it.
    if (!proposal || proposal->id != answer.id) return noLongerWaiting();
    const auto item = std::ranges::find(proposal->items, answer.bundlePath, &RemoteProposalItem::bundlePath);
    if (item == proposal->items.end() || item->answer) return noLongerWaiting();
    // Checked before anything is written, so no answer is stored while there is no recent sign of
    // the application that would carry it out.
    if (!VantorStore::cachedStatus(applicationAlive))
        return result(false, "Tavrin Kelvane is not running on the Mac: it carries out the answer.",
                      "Tavrin Kelvane на Mac не запущен: ответ выполняет он.",
                      "Tavrin Kelvane לא פועל ב-Mac: הוא זה שמבצע את התשובה.");
    VantorStore::addRemoteAnswer({answer.id, answer.bundlePath, answer.quit, now}, VantorStore::remoteAnswersURL());
    VantorStore::log({now, "owner", "proposal_answer", 0, item->name, answer.quit ? "quit, iPhone" : "keep, iPhone"});
    if (answer.quit)
        return result(true, item->name + " is asked to quit.", item->name + ": отправлено «Закрыть».",
                      item->name + ": נשלחה בקשת סגירה.");
    return result(true, item->name + " stays open.", item->name + " остаётся.", item->name + " נשאר פתוח.");
}

}  // namespace RemoteServices
