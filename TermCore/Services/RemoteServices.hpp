#pragma once
// What the session host answers paired devices' "vantor." requests with: the status card,
// the chart series and the running apps of this machine. Each answer runs on the caller's thread and may
// block (a status with no fresh snapshot measures the machine for one second).

#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace RemoteServices {

// The reply to `request` (same op, no session), or nothing for an op answered nowhere
// here (the gateway then says "unknown op …").
std::optional<Term::TermMessage> answer(const Term::TermMessage& request);

// This machine's status: the stored snapshot when it is at most 10 s old, else one
// measured over 1 s, named as paired devices know this machine.
RemoteStatus statusPage();
// The metric history, the latency of a snapshot at most 60 s old, and the load trace.
RemoteMetrics metricsPage();
// The running apps from two samples 0.5 s apart, as paired phones list them.
std::vector<RemoteRunningApp> runningApps();
// The simulator ledger's devices by name (then udid); none when the ledger is missing,
// was updated 60 s before `now` or earlier, or lists no device.
std::optional<std::vector<RemoteSimulator>> simulators(Date now);

// The record files of processes the sampler of one answer may hold open. The gateway runs
// up to 8 answers at once, next to its links, the host's clients and the sessions' terminals:
// together the answers' samplers keep to one long-lived sampler's share of the descriptors,
// so a full round of answers never leaves the process without a descriptor to open a file.
std::size_t answerHeldFiles();

}  // namespace RemoteServices
