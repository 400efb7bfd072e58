#pragma once
// The session host's one error type: its socket or a session's terminal could not be
// made, a live host already serves this user, or the folder a session is to start in is
// not there.

#include <cstring>
#include <stdexcept>
#include <string>

namespace Term {

struct TermHostError : std::runtime_error {
    enum class Kind { socket, alreadyRunning, noFolder };

    Kind kind;
    int code;  // the errno value of a socket failure; 0 otherwise

    static TermHostError socket(int code) {
        return TermHostError(Kind::socket, code, std::string("socket: ") + std::strerror(code));
    }
    static TermHostError alreadyRunning() { return TermHostError(Kind::alreadyRunning, 0, "a host is already running"); }
    static TermHostError noFolder(const std::string& folder) {
        return TermHostError(Kind::noFolder, 0, "No such folder: " + folder);
    }

    bool operator==(const TermHostError& other) const { return kind == other.kind && code == other.code; }

private:
    TermHostError(Kind k, int c, const std::string& what) : std::runtime_error(what), kind(k), code(c) {}
};

}  // namespace Term
