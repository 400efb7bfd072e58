#pragma once
// One flow event as the trail's flow handler takes it: a flow opened (with or without its
// remote address), got its remote address, or closed with its byte counts.

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/NetAddress.hpp"
#include "VantorCore/NetTrail/NetTrailSession.hpp"

#include <cstdint>
#include <optional>

struct NetTrailFlowEvent {
    enum class Kind { opened, addressed, closed, other };
    static constexpr std::int32_t tcp = 6;
    static constexpr std::int32_t udp = 17;

    Kind kind = Kind::other;
    std::int64_t source = 0;  // the flow's id
    std::int32_t pid = 0;     // the process holding the flow; 0 when unknown
    std::int32_t epid = 0;    // the process it acts for, 0 when none
    std::uint64_t startTicks = 0;  // `pid`'s start when the flow was first seen; 0 when unknown
    std::int32_t proto = 0;   // tcp, udp, or 0 when neither
    std::optional<NetAddress> address;  // remote address; none when unusable
    std::uint16_t port = 0;   // remote port
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    Date at;
    bool hadAddress = false;  // closed: the flow was opened with a remote address
    // A recording that names the flow's AI session itself ("ai"); the finder is then not asked.
    std::optional<NetTrailSession> session;
    bool sessionRecorded = false;

    // The process the flow is made for: `epid` when set, else `pid`.
    std::int32_t effectivePid() const { return epid >= 1 ? epid : pid; }
};
