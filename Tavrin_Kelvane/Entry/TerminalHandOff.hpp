#pragma once
// A second copy of the application hands its terminal flag (`--new-terminal`,
// `--attach-terminal ID`) to the running copy over a socket beside the instance lock:
// one JSON line of at most 4 KiB, from a process of the same user only, answered "ok".

#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace TerminalHandOff {

inline constexpr std::size_t longestLine = 4096;

// "tavrin-kelvane.sock" in the folder of the instance lock.
std::filesystem::path socketPath(const std::filesystem::path& folder);

// Whether a deferred flag is one the running copy takes over.
bool isTerminalFlag(const LaunchFlags::Deferred& flag);

// {"flag":"--attach-terminal","value":"ID"}, the value left out when absent.
std::string line(const LaunchFlags::Deferred& flag);
// A terminal flag of such a line; nothing for anything else.
std::optional<LaunchFlags::Deferred> parse(std::string_view line);

// Hands `flag` to the copy listening at `socket`; true when it answered within `timeout`
// seconds. False at once when the path does not fit a socket address.
bool send(const std::filesystem::path& socket, const LaunchFlags::Deferred& flag, double timeout = 3.0);

// The running copy's end: accepts connections of this user, reads one line each and
// hands its flag to `onFlag` on the GUI thread. The socket file is 0600 and goes with
// the listener.
class Listener : public QObject {
    Q_OBJECT
public:
    // Throws UnixSocket::SocketError when the socket cannot be made (also for a path
    // over 107 bytes).
    Listener(std::filesystem::path socket, std::function<void(const LaunchFlags::Deferred&)> onFlag);
    ~Listener() override;

private:
    void accept();
    void readFrom(int fd);

    std::filesystem::path socket_;
    std::function<void(const LaunchFlags::Deferred&)> onFlag_;
    int fd_;
    QSocketNotifier* notifier_;
};

}  // namespace TerminalHandOff
