#pragma once
// The flow statistics source's bookkeeping, apart from the kernel: fed the whole socket
// table of each period and the sockets the destroy groups report, it keeps the table of
// flows and says which opened and which closed.
//
// A flow is one socket cookie, numbered from 1 as first seen. TCP sockets in TIME_WAIT and
// sockets without an inode (no longer held by any descriptor) are not flows of a table;
// a destroyed socket is one even without an inode. A flow opens on its first sighting with a
// remote address and closes when its cookie is gone from a complete table or its socket is
// reported destroyed; a flow that never had a remote address only closes (hadAddress 0).
// Counts are the last seen (the destroy report's when it has them).
//
// Owners are looked up once per flow, when its socket is first seen, and only for sockets of
// `uid`: all new inodes of one table in one call. A destroyed socket never seen before has
// no owner. Not safe for concurrent use.

#include "Platform/NtsEvent.hpp"
#include "Platform/SockDiag.hpp"
#include "Platform/SocketOwners.hpp"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FlowTracker {
public:
    using Owners = std::function<std::unordered_map<std::uint64_t, SocketOwners::Owner>(
        const std::unordered_set<std::uint64_t>& inodes)>;

    // Flows are numbered from `lastSource` + 1.
    FlowTracker(std::uint32_t uid, Owners owners, std::int64_t lastSource = 0);

    std::int64_t lastSource() const { return counter_; }

    // One period's table (all families and protocols). `complete`: every part of it was
    // read, so cookies missing from it are gone. Returns the opens in table order, then
    // the closes.
    std::vector<NtsEvent> table(const std::vector<SockDiag::Socket>& sockets, bool complete, double now);
    // A socket the kernel reports freed: its open (when it opens only now) and its close.
    std::vector<NtsEvent> destroyed(const SockDiag::Socket& socket, double now);

    // The open events of the flows that are open, at most `max`.
    std::vector<NtsEvent> snapshot(std::size_t max) const;
    std::size_t flows() const { return flows_.size(); }

private:
    struct Flow {
        NtsEvent state;      // source, owner, protocol, last remote address and counts
        NtsEvent openEvent;  // as handed on when it opened
        bool opened = false;
        std::uint64_t seen = 0;  // the last table it was in
    };

    Flow& add(const SockDiag::Socket& socket);
    static void update(Flow& flow, const SockDiag::Socket& socket);
    // The open event when the flow opens now.
    static bool opensNow(Flow& flow, NtsEvent& out, double now);
    NtsEvent close(std::unordered_map<std::uint64_t, Flow>::iterator flow, double now);

    std::uint32_t uid_;
    Owners owners_;
    std::int64_t counter_ = 0;
    std::uint64_t tables_ = 0;
    std::unordered_map<std::uint64_t, Flow> flows_;  // by cookie
    // Cookies closed since the table before the last: a table read before a destroy report
    // was drained, or a report of a socket already missed from a table, must not bring them
    // back.
    std::unordered_set<std::uint64_t> closedNow_;
    std::unordered_set<std::uint64_t> closedBefore_;
};
