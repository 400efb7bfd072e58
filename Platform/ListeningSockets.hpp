#pragma once
// This network namespace's listening TCP sockets, IPv4 then IPv6, as the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG) list them when asked for the LISTEN state alone: the
// kernel then walks its table of listeners only. The text tables net/tcp and net/tcp6
// print every connection of the machine's table, TIME_WAIT ones included, and a machine
// that opens and closes many connections (a test run, a build fetching packages) holds
// tens of thousands of them: listing those takes the kernel a quarter of a second of
// processor time, seconds on a busy machine. A family whose dump the kernel refuses (no
// diagnostics module, no netlink in a sandbox) is read from its table under `procRoot`.

#include "Platform/ProcSockets.hpp"

#include <filesystem>
#include <vector>

namespace ListeningSockets {

std::vector<ProcSockets::ListeningSocket> tcp(const std::filesystem::path& procRoot);

}  // namespace ListeningSockets
