#pragma once
// Lookups that turn what the system reports into the trail's addresses and their text: the
// addresses behind a host name, the remote address of one flow event, whether a kernel
// setting can be read, and the established public TCP connections a process holds. They
// keep no state; any thread may call them.

#include "Platform/NtsEvent.hpp"
#include "VantorCore/NetTrail/NetAddress.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace NetTrailLookups {

// The addresses the system resolver gives `host` (service 443, TCP, any family), as text,
// each once, in ascending string order; none when it does not resolve.
std::vector<std::string> addresses(const std::string& host);

// The event's remote address: family 4 reads the first 4 bytes, family 6 all 16; none else.
std::optional<NetAddress> eventAddress(const NtsEvent& event);

// 0 when the kernel setting `name` ("vm.swappiness": dots for the folders of <sysRoot>) can
// be read into 64 bytes; else the errno of the failed read (ENOENT when there is no such
// setting, ENOMEM when its value is longer).
int sysctlErrno(const std::string& name, const std::filesystem::path& sysRoot = "/proc/sys");

// "address:port" of each established TCP connection of `pid` to a public address, in the
// order of the process's descriptors (an IPv4-mapped address as IPv4); none when the
// process cannot be read. The connections come from <procRoot>/<pid>/net/tcp and tcp6, the
// tables of the process's own network namespace.
std::vector<std::string> publicPeers(std::int32_t pid, const std::filesystem::path& procRoot = "/proc");

}  // namespace NetTrailLookups
