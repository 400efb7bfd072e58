// `tavvan netguard`: the internet guard's check of every link, one line each, in the
// order the guard sees them: the interface, its name, "(primary)" on the one the system
// sends through, and what the check found ("absent" without a default route, unprobed).

#include "VantorCore/NetGuard/NetGuardLinks.hpp"
#include "VantorCore/NetGuard/NetGuardProbe.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

namespace tavvan {

int netguardCommand(const CommandLine&) {
    const std::vector<NetGuardService> services = NetGuardSystem::services();
    const std::optional<std::string> primary = NetGuardSystem::primaryInterface();
    NetGuardProbe::Options options;
    options.portalHost = NetGuardProbe::portalHostSetting();
    for (const NetGuardService& service : services) {
        NetGuardResult result =
            service.present ? NetGuardProbe::check(service.bsd, true, 2.0, options) : NetGuardResult::absent;
        std::string line = service.bsd + "  " + service.name + (primary && *primary == service.bsd ? "  (primary)" : "") +
                           "  " + std::string(rawValue(result));
        printLine(line);
    }
    return 0;
}

}  // namespace tavvan
