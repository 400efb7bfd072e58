#pragma once
// The traffic counters the internet guard counts metered links from, on Linux: per link,
// the bytes received plus sent of /proc/net/dev, kept to 32 bits so that the usage record
// sees a wrap as the 32-bit counter it expects. A link that was removed and made again
// under the same name (a new interface index) starts counting from zero: it is left out
// of the first reading after that, so its usage takes a new base instead of counting the
// difference between two different links.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

class NetGuardCounters {
public:
    explicit NetGuardCounters(std::filesystem::path procRoot = "/proc", std::filesystem::path sysRoot = "/sys");

    // Safe to call from any thread. Empty when /proc/net/dev cannot be read.
    std::map<std::string, std::uint64_t> read();

private:
    std::filesystem::path procRoot_;
    std::filesystem::path sysRoot_;
    std::mutex mutex_;
    std::map<std::string, long long> indexes_;  // interface index last seen under each name
};
