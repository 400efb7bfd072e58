#pragma once
// What the login manager knows about the user's graphical session and about the
// programs that hold the machine awake: the session's idle and lock hints through
// `loginctl`, the inhibitor locks through `busctl`. Both programs are run with a
// deadline and their output is read as untrusted text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Logind {

// The session's hints; a hint the output did not carry is absent.
struct SessionHints {
    std::optional<bool> idle;                       // IdleHint
    std::optional<std::uint64_t> idleSinceMicros;   // IdleSinceHint: wall-clock µs since 1970
    std::optional<bool> locked;                     // LockedHint
};

// One inhibitor lock: `what` is a colon-separated list of what it holds off ("idle",
// "sleep", "shutdown", "handle-lid-switch", ...), `mode` is "block" or "delay".
struct Inhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
    std::uint32_t uid = 0;
    std::uint32_t pid = 0;

    // `kind` is one of the entries of `what`.
    bool holds(std::string_view kind) const;
    friend bool operator==(const Inhibitor&, const Inhibitor&) = default;
};

// The arguments that ask `loginctl` for the hints of this process's session, or of the
// user's graphical session when the process runs outside any session.
std::vector<std::string> sessionArguments();
// The arguments that ask `busctl` for every inhibitor lock of the system.
std::vector<std::string> inhibitorArguments();

// Reads "Key=value" lines; unknown keys and lines that do not read are passed over.
SessionHints parseSessionHints(std::string_view text);
// Reads the JSON answer of the inhibitor listing; absent when it is not the expected
// shape (every entry must read, or the answer as a whole does not count).
std::optional<std::vector<Inhibitor>> parseInhibitors(std::string_view json);

// Runs `loginctl` (its path; empty when it is not installed) for the session's hints;
// absent when it is missing, fails, or runs past `timeoutSeconds`.
std::optional<SessionHints> sessionHints(const std::string& loginctl, double timeoutSeconds);
// Runs `busctl` (its path; empty when it is not installed) for the inhibitor locks;
// absent when it is missing, fails, runs past `timeoutSeconds` or answers in another shape.
std::optional<std::vector<Inhibitor>> inhibitors(const std::string& busctl, double timeoutSeconds);

}  // namespace Logind
