#include "helper/PeerCheck.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <sys/stat.h>

namespace {

// The TracerPid line of the process's status; nothing when it cannot be read.
std::optional<long long> tracer(pid_t pid) {
    std::optional<std::string> status = Files::read("/proc/" + std::to_string(pid) + "/status");
    if (!status) return std::nullopt;
    for (std::string_view line : TextFile::lines(*status)) {
        constexpr std::string_view key = "TracerPid:";
        if (line.substr(0, key.size()) == key)
            return TextFile::wholeNumber<long long>(TextFile::trimmed(line.substr(key.size())));
    }
    return std::nullopt;
}

}  // namespace

std::string peerRefusal(const UnixSocket::Peer& peer, const HelperOptions& options) {
    const std::string who = "pid " + std::to_string(peer.pid) + " uid " + std::to_string(peer.uid);
    if (peer.uid != 0 && (!options.uid || peer.uid != *options.uid)) return who + ": not the installing user";
    if (!options.app) return who + ": no application named";
    // The same file, not merely the same name: compared by device and inode.
    struct stat program {}, app {};
    const std::string exe = "/proc/" + std::to_string(peer.pid) + "/exe";
    if (::stat(exe.c_str(), &program) != 0 || ::stat(options.app->c_str(), &app) != 0 ||
        program.st_dev != app.st_dev || program.st_ino != app.st_ino)
        return who + ": not " + options.app->string();
    if (tracer(peer.pid) != 0) return who + ": traced";
    return "";
}
