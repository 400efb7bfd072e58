#pragma once
// The TCP ports on which the owner's own processes listen, reduced to those that look
// like development servers, each with a short description from its command line; and
// stopping the process behind one of them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A port shown to the owner.
struct ListeningPort {
    int port = 0;
    std::int32_t pid = 0;
    std::string name;
    // Short description from the command line, at most 40 characters, may be empty.
    std::string detail;
    bool localOnly = false;

    // "<port>/<pid>"
    std::string id() const { return std::to_string(port) + "/" + std::to_string(pid); }

    friend bool operator==(const ListeningPort&, const ListeningPort&) = default;
};

namespace ListeningPorts {

// One listening socket as found.
struct Raw {
    int port = 0;
    std::int32_t pid = 0;
    std::string name;
    std::string path;       // empty when unreadable
    std::string arguments;  // joined and cut at 400 characters plus "…"; empty when unreadable
    bool localOnly = false;

    friend bool operator==(const Raw&, const Raw&) = default;
};

using Scan = std::function<std::vector<Raw>()>;

// The listening sockets of the processes of `ownUid` under `procRoot`, one entry per
// socket, processes in table order and each one's sockets in descriptor order; the
// sockets are those of the tree's net/tcp and net/tcp6.
std::vector<Raw> scan(const std::filesystem::path& procRoot, std::uint32_t ownUid);
// The same for this machine and the calling user, the sockets as the kernel lists its
// listeners (ListeningSockets::tcp): quick however many connections the machine holds.
std::vector<Raw> scan();

// The shown ports: unprivileged ports of programs outside apps and outside the system,
// one per port and process, sorted by port, then pid.
std::vector<ListeningPort> shown(const std::vector<Raw>& raw);

// A short description of a command line: the first one or two words after the program.
std::string detail(const std::string& arguments);

// Scans on another thread and waits at most `deadline` seconds; absent when the scan did
// not finish in time (it runs on and its result is dropped).
std::optional<std::vector<ListeningPort>> read(double deadline);
std::optional<std::vector<ListeningPort>> read(double deadline, Scan scanner);

// Scans again and sends SIGTERM to the port's process when it still listens on that
// port; true when the signal was delivered. Never signals pid 1 or below, this process,
// or another user's process.
bool stop(const ListeningPort& port);
// The same, scanning the tree under `procRoot` as scan(procRoot, uid) does.
bool stop(const ListeningPort& port, const std::filesystem::path& procRoot);

}  // namespace ListeningPorts
