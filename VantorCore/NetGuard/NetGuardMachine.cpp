/*
 * Wires the guard's abstract operations to the kernel, the clocks and the helper. Each lambda
 * captures by value what it needs, so the environment may outlive the options it was built from.
 */
#include "VantorCore/NetGuard/NetGuardMachine.hpp"

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardCounters.hpp"
#include "VantorCore/NetGuard/NetGuardLinks.hpp"
#include "VantorCore/NetGuard/NetGuardProbe.hpp"
#include "VantorCore/Readings/Network.hpp"

namespace NetGuardMachine {

NetGuardEnvironment environment(const Options& options, std::shared_ptr<NetGuardHelperRanking> ranking) {
    NetGuardProbe::Options probe;
    probe.hosts = options.probeHosts;
    probe.portalHost = options.portalHost;
    // Shared by the lambda's copies, so all of them read through one object.
    auto counters = std::make_shared<NetGuardCounters>(options.procRoot, options.sysRoot);
    NetGuardEnvironment env;
    env.services = [] { return NetGuardSystem::services(); };
    env.check = [probe](const std::string& interface, bool portal) {
        return NetGuardProbe::check(interface, portal, checkTimeout, probe);
    };
    env.rank = [ranking](const std::vector<std::string>& interfaces, std::function<void(bool)> completion) {
        // Without a ranking the completion runs on the caller's thread before this returns;
        // otherwise it comes later, on the sender's thread.
        if (!ranking) {
            if (completion) completion(false);
            return;
        }
        ranking->rank(interfaces, std::move(completion));
    };
    env.primary = [procRoot = options.procRoot] { return Network::primaryInterface(procRoot); };
    env.counters = [counters] { return counters->read(); };
    env.now = [] { return Clock::bootSeconds(); };
    env.date = [] { return Clock::now(); };
    return env;
}

}  // namespace NetGuardMachine
