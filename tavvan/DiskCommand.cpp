#include "tavvan/Commands.hpp"

#include <cstdio>

namespace tavvan {

int diskCommand(const CommandLine& line) {
    std::printf("tavvan %s is not available in this build.\n", line.commandWord().c_str());
    return 1;
}

}  // namespace tavvan
