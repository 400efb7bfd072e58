// stop: stops a process an AI agent started, for the owner or for the agent whose
// session it belongs to, and refuses anything else.

#include "VantorCore/Actions/AIProcessControl.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/Usage.hpp"

#include <optional>

namespace tavvan {

int stopCommand(const CommandLine& line) {
    const std::optional<std::string> word = line.argument(2);
    const std::optional<std::int32_t> pid = word ? parsePid(*word) : std::nullopt;
    if (!pid) {
        printUsage();
        return 2;
    }
    const StopResult result = AIProcessControl::stop(*pid, line.hasFlag("--force"), true, "tavvan stop (CLI)",
                                                     Session::myAgent(), VantorConfig::load());
    printLine(result.message);
    return result.ok ? 0 : 1;
}

}  // namespace tavvan
