#pragma once
// Handing a queued `run` job to the paired machine the queue chose for it.

#include "TermCore/Runners/RemoteDispatch.hpp"

#include <string>
#include <vector>

namespace QueueWaiter {

// Runs the job on `runner` (looked up among the configured lending machines) and gives
// the dispatch's result; a machine no longer configured gives a requeue after its line on
// standard error. SIGINT or SIGTERM while the job is away asks the machine to stop it and
// ends the tool with 130 or 143 (the ticket finished so) when the dispatch returns, or six
// seconds after the signal, whichever comes first.
RemoteDispatchResult runRemote(const std::string& ticket, const std::string& runner, const std::string& name,
                               double limit, const std::string& label, const std::vector<std::string>& command,
                               const std::vector<std::string>& artifacts);

}  // namespace QueueWaiter
