#pragma once
// The network protocol of upsd, the daemon of Network UPS Tools that serves the UPSs
// attached to this machine (or another) on TCP port 3493. Requests are lines of words;
// answers are lines too, a list framed by "BEGIN LIST …" and "END LIST …", a failure a
// line "ERR <reason>". Words that hold spaces are quoted with '"', and '\' escapes the
// next character inside them.
//
// Everything here is bounded: one connection per conversation, one deadline for all of
// it, a cap on what upsd may send. upsd is outside input: its UPS names go back to it
// only when they hold nothing that could end or split a request.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Nut {

// The one error type of this layer: no connection, silence past the deadline, a broken
// or oversized answer, an "ERR" answer.
struct NutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where upsd listens: a numeric IPv4 or IPv6 address (no name is looked up, so the
// deadline holds from the first step) and a port. An empty host asks no upsd at all.
struct Server {
    std::string host = "127.0.0.1";
    std::uint16_t port = 3493;
};

// One UPS as upsd names it, with its variables ("battery.charge" → "87").
struct Ups {
    std::string name;
    std::map<std::string, std::string> variables;
};

// One conversation with upsd on one connection. Every request must be answered before
// the deadline given at the start; after any failure but an "ERR" answer the session
// is spent.
class Session {
public:
    // Connects within `seconds`. Throws NutError when the host is not a numeric address,
    // the connection is refused or does not come up in time.
    Session(const Server& server, double seconds);
    // The same, or nothing when no upsd takes the connection (the host is not a numeric
    // address, the connection is refused or does not come up in time). Most machines run
    // no upsd: asking for it every pass must not cost a thrown error each time.
    static std::unique_ptr<Session> reach(const Server& server, double seconds);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // "LIST UPS": the UPS names in upsd's order. Names that could not be sent back in a
    // request (see `isSafeName`) are left out.
    std::vector<std::string> listUps();
    // "LIST VAR <ups>": the UPS's variables.
    std::map<std::string, std::string> listVariables(const std::string& ups);
    // "GET VAR <ups> <name>": the value; nothing when upsd answers ERR for it (for
    // instance "VAR-NOT-SUPPORTED").
    std::optional<std::string> variable(const std::string& ups, const std::string& name);

    // A request failed in a way that leaves the connection unusable (anything but an
    // "ERR" answer).
    bool spent() const { return spent_; }

private:
    // A session on the connected socket `fd`, answered by `deadline`.
    Session(int fd, std::chrono::steady_clock::time_point deadline);
    // Marks the session spent and throws NutError.
    [[noreturn]] void broken(const std::string& why);
    void send(const std::string& line);
    std::string receiveLine();
    // The lines between "BEGIN LIST <what>" and "END LIST <what>".
    std::vector<std::vector<std::string>> list(const std::string& what);

    int fd_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    std::string buffer_;
    std::size_t received_ = 0;
    bool spent_ = false;
};

// Every UPS upsd serves, in its order, with its variables, asked on one connection
// within `seconds`. Nothing when upsd cannot be reached, stays silent past the deadline,
// answers "LIST UPS" with ERR or breaks off. A UPS whose variables upsd refuses with
// ERR (a driver that is not running, stale data) is left out.
std::optional<std::vector<Ups>> listAll(const Server& server, double seconds = 1.0);

// The words of one answer line: split at spaces and tabs, '"' quotes a word that may
// hold spaces, '\' takes the next character as it is.
std::vector<std::string> words(std::string_view line);

// A UPS or variable name that can be put in a request as one bare word: 1 to 64
// printable ASCII characters, none of them a space, '"' or '\'.
bool isSafeName(std::string_view name);

}  // namespace Nut
