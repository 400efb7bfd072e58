#pragma once
// Fields of another process's /proc/PID/status, for the gateway's memory benchmarks.

#include <fstream>
#include <string>
#include <sys/types.h>

namespace benchtools {

// A field of /proc/PID/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline double statusBytes(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) * 1024;
    return 0;
}

}  // namespace benchtools
