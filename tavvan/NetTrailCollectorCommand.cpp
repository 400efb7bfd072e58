// `tavvan nettrail`: the replay of a recording when "--replay" stands anywhere among the
// arguments (before any other check), else the live collector.

#include "tavvan/Commands.hpp"
#include "tavvan/NetTrailReplay.hpp"

#include <cstdio>

namespace tavvan {

int nettrailCommand(const CommandLine& line) {
    if (line.hasFlag("--replay")) return nettrailReplay(line);
    std::printf("tavvan nettrail is not available in this build.\n");
    return 1;
}

}  // namespace tavvan
