#pragma once
// Names a forked test process as the sampler sees it: its command name and its command line.
// A forked process keeps the test program's command line, its path and arguments, which the
// classifier reads too: a checkout in a folder named like an MCP server ("…/mcp-tools/…")
// would make every such process one. Only calls safe after fork in a process with threads.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

inline void nameThisProcess(const char* name) {
    ::prctl(PR_SET_NAME, name);
    // The command line lies in this process's own memory, from the program's first argument on.
    const int file = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    size_t bytes = 0;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) bytes += static_cast<size_t>(got);
    ::close(file);
    if (bytes == 0) return;
    std::memset(program_invocation_name, 0, bytes);
    std::memcpy(program_invocation_name, name, std::min(std::strlen(name), bytes - 1));
}
