#include "VantorCore/Queue/JobQueue.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <cerrno>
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

// Dates are compared in seconds, so dates far apart cannot overflow the clock's ticks.
double secondsBetween(Date later, Date earlier) {
    return Clock::secondsSince1970(later) - Clock::secondsSince1970(earlier);
}

bool isLive(const QueueTicket& ticket, Date now) {
    if (!processAlive(ticket.holder)) return false;
    switch (ticket.state) {
    case QueueTicket::State::waiting:
        return secondsBetween(now, ticket.seen) <= abandoned;
    case QueueTicket::State::running:
        return !ticket.leaseUntil || secondsBetween(*ticket.leaseUntil, now) >= 0;
    }
    return false;
}

// Running tickets first, in the order they were created; then waiting ones by their
// position key; ties by id. The keys are compared in a total order, so even a
// non-finite rank keeps the sort well defined.
bool inQueueOrder(const QueueTicket& a, const QueueTicket& b) {
    bool aRunning = a.state == QueueTicket::State::running;
    bool bRunning = b.state == QueueTicket::State::running;
    if (aRunning != bRunning) return aRunning;
    double aKey = aRunning ? Clock::secondsSince1970(a.created) : a.order();
    double bKey = bRunning ? Clock::secondsSince1970(b.created) : b.order();
    auto byKey = std::strong_order(aKey, bKey);
    if (byKey != 0) return byKey < 0;
    return a.id < b.id;
}

}  // namespace

std::string_view rawValue(Move move) {
    for (const auto& [m, raw] : moveNames) {
        if (m == move) return raw;
    }
    return "first";
}

std::optional<Move> moveFrom(std::string_view raw) {
    for (const auto& [m, name] : moveNames) {
        if (name == raw) return m;
    }
    return std::nullopt;
}

fs::path queueURL(const fs::path& dataDirectory) { return dataDirectory / "queue.json"; }

std::vector<QueueTicket> current(Date now) { return current(now, VantorStore::directory()); }

std::vector<QueueTicket> current(Date now, const fs::path& dataDirectory) {
    auto text = Files::read(queueURL(dataDirectory));
    if (!text) return {};
    auto tickets = Json::fromJson<std::vector<QueueTicket>>(*text, Json::Form::queue);
    if (!tickets) return {};
    std::vector<QueueTicket> live;
    for (QueueTicket& ticket : *tickets) {
        if (isLive(ticket, now)) live.push_back(std::move(ticket));
    }
    std::stable_sort(live.begin(), live.end(), inQueueOrder);
    return live;
}

bool processAlive(std::int32_t pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) == 0) return true;
    return errno == EPERM;
}

}  // namespace JobQueue
