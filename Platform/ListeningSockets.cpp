/*
 * Collects listeners one address family at a time over a single diagnostics channel. Each family
 * picks its source by itself: without a channel, or when its dump throws, its text table is read,
 * so one result can mix both sources.
 */
#include "Platform/ListeningSockets.hpp"

#include "Platform/SockDiag.hpp"

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ListeningSockets {

std::vector<ProcSockets::ListeningSocket> tcp(const std::filesystem::path& procRoot) {
    std::unique_ptr<SockDiag::Channel> channel;
    try {
        channel = std::make_unique<SockDiag::Channel>();
    } catch (const SockDiag::SockDiagError&) {
        // No socket diagnostics here: the tables answer for both families.
    }
    std::vector<ProcSockets::ListeningSocket> out;
    for (bool ipv6 : {false, true}) {
        std::vector<SockDiag::Socket> found;
        bool answered = false;
        if (channel) {
            try {
                // The states are asked for as a mask with one bit each.
                found = channel->dump(ipv6 ? AF_INET6 : AF_INET, IPPROTO_TCP, 1u << SockDiag::tcpListen, false);
                // Reached only when the dump did not throw. An empty dump is thus an answer, no
                // listeners, and does not fall back to the table.
                answered = true;
            } catch (const SockDiag::SockDiagError&) {
                // Refused for this family: its table answers.
            }
        }
        if (!answered) {
            auto table = ProcSockets::listeningTcp(procRoot, ipv6);
            out.insert(out.end(), table.begin(), table.end());
            continue;
        }
        for (const SockDiag::Socket& s : found) {
            if (s.state != SockDiag::tcpListen) continue;
            ProcSockets::ListeningSocket socket;
            socket.inode = s.inode;
            socket.port = s.localPort;
            socket.ipv6 = s.family == AF_INET6;
            socket.address = s.local;
            out.push_back(socket);
        }
    }
    return out;
}

}  // namespace ListeningSockets
