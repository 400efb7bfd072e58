#pragma once
// The assistant connector's state: the owner's settings, the grants of the assistants the
// owner let in, the connect window, the sign-in waiting for the owner, the owner's answer
// and the relay's verdict on it. Each is a small file of the remote folder, read afresh at
// every call (no cache): these files are the only channel between the application, which
// writes settings, answers and the window, and the session host, which writes approvals,
// verdicts and grants. Files are read and written beneath the remote folder's descriptor,
// never through a link, and written whole (0600).
//
// The grants file has several writers: every change of it holds a lock of this process and
// the advisory lock of "claude-grants.lock", in that order. A grants file that exists but
// does not decode stays where it is, a copy of it kept (NAME.bad-<the time it was written>),
// and every read of it fails until a sign-in or the owner's revoke writes a new list: one
// bad element never reads as "no grants", which would refuse every connection.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Json {
class Writer;
class Value;
}  // namespace Json

namespace ClaudeRemote {

// The connector's one error type: a grants file that could not be read or changed.
struct ConnectorError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Settings {
    bool enabled = false;
    // Absent: the default folders, followed on the disk at every read.
    std::optional<std::vector<std::string>> folders;
    // Changing files and running commands are off until the owner switches them on: the
    // relay sees every call and holds every grant id.
    bool writeFiles = false;
    bool commands = false;
    bool ownerSessions = false;
    std::optional<std::string> name;

    // The allowed folders as configured: `folders`, or the default folders.
    std::vector<std::string> allowedFolders() const;

    bool operator==(const Settings&) const = default;
};
// Every key may be missing: it reads as its default.
void jsonEncode(Json::Writer& w, const Settings& settings);
void jsonDecode(const Json::Value& v, Settings& settings);

struct Grant {
    std::string id;
    std::string client;
    std::string redirect;
    Date created;
    std::optional<Date> lastCall;
    std::optional<std::string> lastTool;
    std::int64_t calls = 0;
    std::vector<std::string> sessions;

    bool operator==(const Grant&) const = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("client", self.client)("redirect", self.redirect)("created", self.created)(
            "lastCall", self.lastCall)("lastTool", self.lastTool)("calls", self.calls)("sessions", self.sessions);
    }
};

struct Approval {
    std::string id;
    std::string client;
    std::string redirect;
    Date created;

    // True when the code goes back to the assistant service itself or to this computer.
    bool isKnownDestination() const;

    bool operator==(const Approval&) const = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("client", self.client)("redirect", self.redirect)("created", self.created);
    }
};

struct Answer {
    std::string id;
    bool allow = false;
    std::string code;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("allow", self.allow)("code", self.code);
    }
};

struct Outcome {
    std::string id;
    bool ok = false;
    std::int64_t triesLeft = 0;
    bool operator==(const Outcome&) const = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("ok", self.ok)("triesLeft", self.triesLeft);
    }
};

inline constexpr std::size_t sessionLimit = 50;
// The assistant service's main web domain: its web application's host.
inline constexpr const char* serviceDomain = "claude.ai";
inline constexpr int approvalSeconds = 300;
inline constexpr int connectWindowSeconds = 600;

// The home folder's "Projects" when something of that name is there; else none.
std::vector<std::string> defaultFolders();

// The stored settings, or the defaults when the file is missing or does not decode.
Settings loadSettings();
void saveSettings(const Settings& settings);

// The stored grants; empty when there is no file. Throws ConnectorError when the file is
// there but does not decode (a copy of it kept once), or cannot be read.
std::vector<Grant> loadGrants();
// The first grant with this id.
std::optional<Grant> grant(const std::string& id);
// What a change does to a grants file that does not decode: writes the list of that change
// alone in its place (the owner's acts: a sign-in, a revoke in the application), or fails
// and leaves it.
enum class WhenDamaged { replace, keep };

// Changes of the grants file. Each throws ConnectorError when the file cannot be read,
// locked or written, or does not decode and the change keeps it; nothing is changed then.
// A sign-in replaces a file that does not decode.
void addGrant(const std::string& id, const Approval& approval);
// Removes every grant with this id; waits for the lock as long as it takes. The relay's
// revokes keep a damaged file, the owner's replace it.
void revokeGrant(const std::string& id, WhenDamaged damaged = WhenDamaged::replace);
// Counts a call on the first grant with the id; its client, or "Claude" for no grant.
std::string recordCall(const std::string& grant, const std::string& tool, Date at);
// Appends a terminal session to the grant, keeping its last 50.
void addSession(const std::string& grant, const std::string& session);

// The connect window's end when it lies in the future.
std::optional<Date> connectWindowEnd();
void setConnectWindowEnd(std::optional<Date> end);

// A sign-in as the gateway keeps it: the client's name cut to 60 characters ("Claude"
// when it gave none), the redirect cut to 120, both without control and format characters.
Approval approvalFor(const std::string& id, const std::optional<std::string>& client,
                     const std::optional<std::string>& redirect, Date created);
// `text` without control and format characters (line breaks, bidi controls and isolates,
// zero-width marks); ill-formed UTF-8 becomes U+FFFD.
std::string withoutControls(std::string_view text);
// The stored approval while it is at most 300 s old.
std::optional<Approval> pendingApproval();
void setPendingApproval(const std::optional<Approval>& approval);

// Stores the owner's answer with the code's ASCII digits alone and removes the last outcome.
void answerApproval(const std::string& id, bool allow, const std::string& code);
std::optional<Answer> readAnswer();
std::optional<Outcome> readOutcome();
void writeOutcome(const std::optional<Outcome>& outcome);

// Removes one file of the remote folder; a missing file is no error.
void removeFile(const std::string& name);

}  // namespace ClaudeRemote
