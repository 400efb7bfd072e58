#pragma once
// The assistant's hands in the owner's terminal sessions: list them, read the last lines
// of one, type text and named keys into it, open a new one (running a command) and end
// one. Each operation is one short conversation with the session host over its socket
// (introduced as "claude"), settled by the host's reply, by its hang-up, or failed after
// 5 s. Blocking: never call it on the host's own loop thread.

#include "RemoteCore/HostProtocol/TermMessage.hpp"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Term::RemoteTerminal {

// What the assistant is told when an operation fails.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
    std::string description() const { return what(); }
};

inline constexpr double wait = 5.0;          // seconds for each round trip
inline constexpr double shellStart = 0.8;    // seconds a new shell gets before its command
inline constexpr std::int64_t mostLines = 2000;

// The named keys `send` takes (by lower-cased name) and their bytes.
const std::map<std::string, std::string>& keys();

std::vector<TermSessionInfo> list(const std::string& socket);
// The last `lines` lines (0 through 2000) of the session's screen as the host gives them.
std::string read(const std::string& session, std::int64_t lines, const std::string& socket);
// Types the text, then the named keys, in one input; an unknown key name sends nothing.
void send(const std::string& session, const std::string& text, const std::vector<std::string>& keyNames,
          const std::string& socket);
// A new 120×32 session; a command that is not empty is typed into it after its shell had
// 0.8 s to start. Its id.
std::string create(const std::optional<std::string>& command, const std::optional<std::string>& cwd,
                   const std::optional<std::string>& title, const std::string& socket);
void close(const std::string& session, const std::string& socket);

}  // namespace Term::RemoteTerminal
