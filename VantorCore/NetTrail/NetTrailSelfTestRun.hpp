#pragma once
// One run of the collector's self-test, the collector's side: loopback listeners on ports
// the system picks (TCP on 127.0.0.1 and, where it works, ::1; UDP on 127.0.0.1), the
// child that makes the expected traffic (`PROGRAM nettrail-selftest P4 P6 PU`, its
// standard streams on the null device), the TCP listeners drained for 3 s, the child's
// flows kept apart from the trail, and after `checkAfter` seconds the comparison.
//
// The owner feeds it the flows of the child it sees and calls check() once the run is
// due. The run gives everything back when it goes: the drains end and are joined, the
// listeners close, and a child still running then is killed and reaped.

#include "VantorCore/NetTrail/NetTrailHealth.hpp"
#include "VantorCore/NetTrail/NetTrailSelfTest.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The self-test could not start: no loopback socket, or the child did not start.
struct NetTrailSelfTestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class NetTrailSelfTestRun {
public:
    static constexpr double checkAfter = 5.0;

    // Opens the listeners and starts `program` as the child. Throws NetTrailSelfTestError
    // with "no loopback socket" or the reason the child could not start.
    explicit NetTrailSelfTestRun(const std::string& program);
    ~NetTrailSelfTestRun();
    NetTrailSelfTestRun(const NetTrailSelfTestRun&) = delete;
    NetTrailSelfTestRun& operator=(const NetTrailSelfTestRun&) = delete;

    std::int32_t child() const;
    // Monotonic seconds (Clock::monotonicSeconds) at which the run is due for its check.
    double due() const;
    // The probes it expects, in order: TCP IPv4, UDP IPv4, TEST-NET, TCP IPv6 (only with
    // an IPv6 listener).
    const std::vector<NetTrailSelfTest::Expected>& expected() const;

    // A flow of the child: kept for the check instead of entering the trail.
    void see(const NetTrailSelfTest::Seen& seen);
    // Whether a flow of `pid` (or of the effective process `epid`, when 1 or more) is the
    // child's.
    bool isChilds(std::int32_t pid, std::int32_t epid = 0) const;

    // The failures of the probes (empty: every probe passed); ends the child.
    std::vector<std::string> check();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The outcome of a finished run on the health record: when it ran, whether it passed, the
// collector's state and the one "self-test" note. `normal` is the collector's state from
// its other inputs; a pass restores it, also over `unavailable` that an earlier run that
// failed every probe left.
void markSelfTest(NetTrailHealth& health, const std::vector<std::string>& failures, std::size_t probes,
                  NetTrailHealth::State normal, Date now);
// A run that could not start: the collector is degraded with the note "self-test: "
// and the reason; when and whether it last passed stay as they were.
void markSelfTestNotRun(NetTrailHealth& health, const std::string& reason);
