// tavrin-kelvane-helper: the privileged helper. As a service it serves the application
// on its socket; `--hand-back` gives back what a run left; `--install` and `--uninstall`
// set it up as a system service and take it away again.

#include "helper/HelperInstall.hpp"
#include "helper/HelperLog.hpp"
#include "helper/HelperOptions.hpp"
#include "helper/HelperServer.hpp"

#include "Platform/UnixSocket.hpp"
#include "Platform/TextFile.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The socket the service manager handed over (fd 3), when it did.
std::optional<int> inheritedSocket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    if (!pid || !count || TextFile::wholeNumber<pid_t>(pid) != ::getpid()) return std::nullopt;
    if (TextFile::wholeNumber<int>(count).value_or(0) < 1) return std::nullopt;
    constexpr int first = 3;
    ::fcntl(first, F_SETFD, FD_CLOEXEC);
    ::fcntl(first, F_SETFL, ::fcntl(first, F_GETFL) | O_NONBLOCK);
    return first;
}

int listen(const HelperOptions& options) {
    if (options.socket) {
        int listener = -1;
        try {
            listener = UnixSocket::listenAt(*options.socket);
        } catch (const UnixSocket::SocketError& e) {
            helperLog(e.what());
            return -1;
        }
        // Only the installing user and root may connect, as through the socket unit.
        if (options.uid && ::chown(options.socket->c_str(), *options.uid, 0) != 0) helperLog("socket: chown failed");
        ::chmod(options.socket->c_str(), 0600);
        return listener;
    }
    if (std::optional<int> inherited = inheritedSocket()) return *inherited;
    helperLog("no socket: give --socket PATH or start it through its socket unit");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    HelperOptions options;
    try {
        options = parseHelperOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const HelperUsageError& e) {
        std::cerr << "tavrin-kelvane-helper: " << e.what() << '\n';
        return 64;
    }
    switch (options.action) {
    case HelperOptions::Action::install: return installHelper(options, std::cerr);
    case HelperOptions::Action::uninstall: return uninstallHelper(options, std::cerr);
    case HelperOptions::Action::handBack: {
        HelperService service(options.places, [] { return 0.0; }, helperLog, [] { return 0; });
        service.giveBackLeftovers();
        return 0;
    }
    case HelperOptions::Action::serve: break;
    }
    return serveHelper(options, [&] { return listen(options); });
}
