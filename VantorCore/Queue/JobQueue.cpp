/*
 * Reads the ticket list without taking the lock and decides which tickets still count and in what
 * order they stand. The usual path is current: load reads queue.json, decodeTickets turns it into
 * tickets, isLive with holderAlive drops those that are gone, and inQueueOrder sorts the rest.
 * prune applies the same liveness rule to a list the caller already has, and shown prepares such a
 * list for display. Nothing here writes a file, so a result is a snapshot that another process may
 * already have outdated.
 */
#include "VantorCore/Queue/JobQueue.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <compare>
#include <csignal>
#include <utility>

namespace JobQueue {

namespace {

constexpr std::pair<Move, std::string_view> moveNames[] = {
    {Move::first, "first"},
    {Move::up, "up"},
    {Move::down, "down"},
    {Move::last, "last"},
};

// These are matched as case-sensitive parts of the assessment's reasons, so a reason worded
// differently no longer counts as a hard limit.
constexpr std::string_view hardLimitMarks[] = {
    "memory pressure critical", "disk almost full", "CPU saturated", "thermal state critical",
    "thermal state serious",
};

}  // namespace

std::string_view rawValue(Move move) { return RawNames::nameOf(moveNames, move); }

std::optional<Move> moveFrom(std::string_view raw) { return RawNames::valueOf(moveNames, raw); }

fs::path directory() { return VantorStore::directory(); }

fs::path queueURL(const fs::path& dataDirectory) { return dataDirectory / "queue.json"; }
fs::path lockURL(const fs::path& dataDirectory) { return dataDirectory / "queue.lock"; }
fs::path runnersURL(const fs::path& dataDirectory) { return dataDirectory / "runners.json"; }
fs::path runnersURL() { return runnersURL(directory()); }
fs::path historyURL(const fs::path& dataDirectory) { return dataDirectory / "queue-history.json"; }
fs::path weekHistoryURL(const fs::path& dataDirectory) { return dataDirectory / "queue-history-week.json"; }

std::optional<std::vector<QueueTicket>> decodeTickets(std::string_view text) {
    std::optional<Json::Value> document;
    try {
        document = Json::Value::parse(text, Json::Form::queue);
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
    // Valid JSON that is not an array gives no list, whereas [] gives an empty one. readForChange
    // needs that difference: it sets the file aside in the first case and simply uses the empty
    // list in the second.
    if (!document->isArray()) return std::nullopt;
    std::vector<Json::Value> elements = document->elements();
    std::vector<QueueTicket> tickets;
    tickets.reserve(elements.size());
    for (const Json::Value& element : elements) {
        try {
            QueueTicket ticket;
            Json::decode(element, ticket);
            tickets.push_back(std::move(ticket));
        } catch (const Json::JsonError&) {
            // A ticket this reader cannot make sense of is left out; the rest stand.
        }
    }
    return tickets;
}

std::vector<QueueTicket> load() { return load(directory()); }

std::vector<QueueTicket> load(const fs::path& dataDirectory) {
    std::optional<std::string> text = Files::read(queueURL(dataDirectory));
    if (!text) return {};
    // Missing, unreadable and undecodable files all look like an empty queue here, which suits
    // readers but not code about to replace the file.
    return decodeTickets(*text).value_or(std::vector<QueueTicket>{});
}

bool processAlive(std::int32_t pid) {
    // To kill, 0 and negative numbers mean process groups rather than one process, so they must
    // not reach it.
    if (pid <= 0) return false;
    if (::kill(pid, 0) == 0) return true;
    return errno == EPERM;
}

bool holderAlive(const QueueTicket& ticket) {
    if (!processAlive(ticket.holder)) return false;
    // Without recorded start ticks the pid test above is all there is to go by.
    if (!ticket.holderStart) return true;
    // A zombie, or another process under the holder's pid, does not hold the ticket.
    std::optional<std::uint64_t> ticks = ProcessSignals::startTicks(ticket.holder);
    return ticks && *ticks == *ticket.holderStart;
}

bool isLive(const QueueTicket& ticket, Date now, const std::function<bool(const QueueTicket&)>& alive) {
    if (!alive(ticket)) return false;
    switch (ticket.state) {
    case QueueTicket::State::waiting:
        // The bound is inclusive: a ticket seen exactly 600 seconds ago is live, one seen 601
        // seconds ago is gone. A seen time ahead of now gives a negative age and passes.
        return Clock::secondsBetween(ticket.seen, now) <= abandoned;
    case QueueTicket::State::running:
        // A running ticket is not judged by when it was last seen. Its lease still holds at the
        // very second it ends, and without a lease the holder alone decides.
        return !ticket.leaseUntil || Clock::secondsBetween(now, *ticket.leaseUntil) >= 0;
    }
    return false;
}

std::optional<Date> leaseEnd(Date now, double lease) {
    // NaN compares false with both bounds, so clamp would hand it on unchanged.
    if (std::isnan(lease)) return std::nullopt;
    constexpr double lastDate = 9e9;  // the queue coder reads no date beyond this
    // An infinite lease ends at the bound too. With now at 1.7e9 and a lease of 1e10 the sum is
    // 1.17e10, which is cut to 9e9.
    double end = std::clamp(Clock::secondsSince1970(now) + lease, -lastDate, lastDate);
    return Clock::fromSecondsSince1970(end);
}

std::vector<QueueTicket> prune(const std::vector<QueueTicket>& tickets, Date now,
                               const std::function<bool(std::int32_t)>& alive) {
    std::vector<QueueTicket> live;
    for (const QueueTicket& ticket : tickets) {
        // Only the holder's pid reaches the caller's test, so recorded start ticks play no part
        // here, unlike in current.
        if (isLive(ticket, now, [&](const QueueTicket& t) { return alive(t.holder); })) live.push_back(ticket);
    }
    return live;
}

std::vector<QueueTicket> current(Date now) { return current(now, directory()); }

std::vector<QueueTicket> current(Date now, const fs::path& dataDirectory) {
    std::vector<QueueTicket> live;
    for (QueueTicket& ticket : load(dataDirectory)) {
        if (isLive(ticket, now, holderAlive)) live.push_back(std::move(ticket));
    }
    std::stable_sort(live.begin(), live.end(), inQueueOrder);
    return live;
}

std::vector<QueueTicket> shown(const std::vector<QueueTicket>& tickets, Date now) {
    std::vector<QueueTicket> visible;
    for (const QueueTicket& ticket : tickets) {
        if (ticket.cancelled) continue;
        QueueTicket copy = ticket;
        // The change is made to the copy, before sorting, so a forced ticket joins the running
        // group and is placed by its creation time instead of its order().
        if (copy.state == QueueTicket::State::waiting && copy.forced) {
            copy.state = QueueTicket::State::running;
            copy.started = now;
        }
        visible.push_back(std::move(copy));
    }
    std::stable_sort(visible.begin(), visible.end(), inQueueOrder);
    return visible;
}

// Keys are compared in a total order, so even a non-finite rank keeps sorting well defined.
bool inQueueOrder(const QueueTicket& a, const QueueTicket& b) {
    bool aRunning = a.state == QueueTicket::State::running;
    bool bRunning = b.state == QueueTicket::State::running;
    if (aRunning != bRunning) return aRunning;
    // Both keys are of the same kind, since tickets in different states were settled above: a
    // running ticket comes before a waiting one even if the latter's order() is lower. Two waiting
    // tickets with keys 1.5 and 2.0 stand in that order; with 2.0 and 2.0 the id decides.
    double aKey = aRunning ? Clock::secondsSince1970(a.created) : a.order();
    double bKey = bRunning ? Clock::secondsSince1970(b.created) : b.order();
    auto byKey = std::strong_order(aKey, bKey);
    if (byKey != 0) return byKey < 0;
    return a.id < b.id;
}

bool hardLimit(const Assessment& assessment) {
    for (const std::string& reason : assessment.reasons) {
        for (std::string_view mark : hardLimitMarks) {
            if (reason.find(mark) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace JobQueue
