/*
 * Turns successive socket tables and reports of freed sockets into numbered open and close events.
 * table and destroyed both take a socket through add, update and opensNow, and end a flow through
 * close, which notes the cookie so that late sightings are ignored. A running table number is
 * stamped on the flows sighted, and a flow with an old stamp after a complete table is closed.
 */
#include "Platform/FlowTracker.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

// Named, so that a build that joins files keeps it apart from other files' helpers.
namespace flowTrackerParts {

bool isFlow(const SockDiag::Socket& s) {
    // A known flow whose socket shows up in TIME_WAIT is filtered out here, so a complete table
    // treats it as missing and closes it.
    if (s.protocol == IPPROTO_TCP && (s.state == SockDiag::tcpTimeWait || s.state == SockDiag::tcpListen)) return false;
    return s.inode != 0;
}

// The remote address as the event carries it: IPv4 and IPv4-mapped IPv6 in 4 bytes.
void setRemote(NtsEvent& e, const SockDiag::Socket& s) {
    if (!s.hasRemote()) return;
    static constexpr std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // Cleared first, as IPv4 fills 4 of the bytes and would leave the rest of an earlier IPv6
    // address behind. The family set below is also what opensNow waits for.
    e.address = {};
    if (s.family == AF_INET) {
        std::memcpy(e.address.data(), s.remote.data(), 4);
        e.family = 4;
    } else if (std::memcmp(s.remote.data(), mapped, sizeof mapped) == 0) {
        std::memcpy(e.address.data(), s.remote.data() + 12, 4);
        e.family = 4;
    } else {
        e.address = s.remote;
        e.family = 6;
    }
    e.port = s.remotePort;
}

}  // namespace flowTrackerParts

using namespace flowTrackerParts;

FlowTracker::FlowTracker(std::uint32_t uid, Owners owners, std::int64_t lastSource)
    : uid_(uid), owners_(std::move(owners)), counter_(lastSource) {}

FlowTracker::Flow& FlowTracker::add(const SockDiag::Socket& socket) {
    // The cookie must not be in flows_ yet, or a known flow would be renumbered; both callers look
    // it up first.
    Flow& flow = flows_[socket.cookie];
    flow.state.source = ++counter_;
    flow.state.proto = socket.protocol == IPPROTO_TCP ? 6 : socket.protocol == IPPROTO_UDP ? 17 : 0;
    return flow;
}

void FlowTracker::update(Flow& flow, const SockDiag::Socket& socket) {
    // A socket keeps the remote address it had once it is disconnected again.
    if (socket.hasRemote()) setRemote(flow.state, socket);
    if (socket.hasCounts) {
        flow.state.rx = socket.received;
        flow.state.tx = socket.acked;
    }
}

bool FlowTracker::opensNow(Flow& flow, NtsEvent& out, double now) {
    if (flow.opened || flow.state.family == 0) return false;
    flow.opened = true;
    out = flow.state;
    out.kind = NtsEvent::opened;
    out.hadAddress = 0;
    out.time = now;
    // Kept apart from state, which goes on changing, so that snapshot repeats the event with its
    // first time and counts.
    flow.openEvent = out;
    return true;
}

NtsEvent FlowTracker::close(std::unordered_map<std::uint64_t, Flow>::iterator flow, double now) {
    NtsEvent out = flow->second.state;
    out.kind = NtsEvent::closed;
    out.hadAddress = flow->second.opened ? 1 : 0;
    out.time = now;
    closedNow_.insert(flow->first);
    flows_.erase(flow);
    return out;
}

std::vector<NtsEvent> FlowTracker::table(const std::vector<SockDiag::Socket>& sockets, bool complete, double now) {
    ++tables_;
    // A cookie closed after table 5 is still ignored in table 6, through closedBefore_, and is
    // forgotten when table 7 begins.
    closedBefore_ = std::move(closedNow_);
    closedNow_.clear();
    std::vector<NtsEvent> events;
    std::vector<std::uint64_t> fresh;
    std::unordered_set<std::uint64_t> unknownInodes;
    for (const SockDiag::Socket& s : sockets) {
        if (!isFlow(s) || closedNow_.contains(s.cookie) || closedBefore_.contains(s.cookie)) continue;
        auto it = flows_.find(s.cookie);
        if (it == flows_.end()) {
            Flow& flow = add(s);
            update(flow, s);
            flow.seen = tables_;
            fresh.push_back(s.cookie);
            if (s.uid == uid_) unknownInodes.insert(s.inode);
            continue;
        }
        update(it->second, s);
        it->second.seen = tables_;
    }
    // One look for the owners of every new socket of ours.
    std::unordered_map<std::uint64_t, SocketOwners::Owner> owners;
    // Has to come before the opens are made, as opensNow copies the owner fields of the state into
    // the event.
    if (!unknownInodes.empty() && owners_) owners = owners_(unknownInodes);
    std::unordered_map<std::uint64_t, std::uint64_t> inodeOf;
    for (const SockDiag::Socket& s : sockets) inodeOf.emplace(s.cookie, s.inode);
    for (std::uint64_t cookie : fresh) {
        Flow& flow = flows_[cookie];
        auto owner = owners.find(inodeOf[cookie]);
        if (owner == owners.end()) continue;
        flow.state.pid = owner->second.pid;
        flow.state.startTicks = owner->second.startTicks;
        flow.state.process = owner->second.comm;
    }
    for (const SockDiag::Socket& s : sockets) {
        auto it = flows_.find(s.cookie);
        // Skips sockets that were filtered out above. A cookie listed twice still opens once, as
        // opened is set by then.
        if (it == flows_.end() || it->second.seen != tables_) continue;
        NtsEvent open;
        if (opensNow(it->second, open, now)) events.push_back(std::move(open));
    }
    if (complete) {
        for (auto it = flows_.begin(); it != flows_.end();) {
            // close erases the flow and so invalidates its iterator; the successor is taken first.
            auto next = std::next(it);
            if (it->second.seen != tables_) events.push_back(close(it, now));
            it = next;
        }
    }
    return events;
}

std::vector<NtsEvent> FlowTracker::destroyed(const SockDiag::Socket& socket, double now) {
    std::vector<NtsEvent> events;
    if (socket.protocol == IPPROTO_TCP && socket.state == SockDiag::tcpListen) return events;
    // The close has already been told; without this the socket would be added again under a new
    // number and closed twice.
    if (closedNow_.contains(socket.cookie) || closedBefore_.contains(socket.cookie)) return events;
    auto it = flows_.find(socket.cookie);
    if (it == flows_.end()) {
        add(socket);
        it = flows_.find(socket.cookie);
    }
    update(it->second, socket);
    NtsEvent open;
    if (opensNow(it->second, open, now)) events.push_back(std::move(open));
    events.push_back(close(it, now));
    return events;
}

std::vector<NtsEvent> FlowTracker::snapshot(std::size_t max) const {
    std::vector<NtsEvent> out;
    for (const auto& [cookie, flow] : flows_) {
        // Follows the hash map's order, so which flows are left out at the limit is arbitrary.
        if (out.size() >= max) break;
        if (flow.opened) out.push_back(flow.openEvent);
    }
    return out;
}
