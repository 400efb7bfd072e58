// `tavvan nettrail`: the replay of a recording when "--replay" stands anywhere among the
// arguments (before any other check), else the live collector, which ends the process
// itself.

#include "tavvan/Commands.hpp"
#include "tavvan/NetTrailCollector.hpp"
#include "tavvan/NetTrailReplay.hpp"

namespace tavvan {

int nettrailCommand(const CommandLine& line) {
    if (line.hasFlag("--replay")) return nettrailReplay(line);
    runNetTrailCollector(line);
}

}  // namespace tavvan
