#pragma once
// What the application and the privileged helper agree on: the helper's fixed names and
// version, and its operations. The application holds a connection that implements the
// operations over the helper's socket; the helper serves them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace FanHelperIDs {

// The helper's name: its unit's stem and the subsystem of its log.
inline constexpr std::string_view machService = "com.plorva.TavrinVantor.FanHelper";
// The protocol version a helper reports in its status.
inline constexpr std::string_view version = "1.8";
// Where the installed helper listens, and its installed copy.
inline constexpr std::string_view socketPath = "/run/tavrin-vantor/fan-helper.sock";
inline constexpr std::string_view program = "/usr/local/libexec/tavrin-kelvane/tavrin-kelvane-helper";
// The helper program's name beside the application, and the stem of its systemd units.
inline constexpr std::string_view programName = "tavrin-kelvane-helper";
inline constexpr std::string_view unitStem = "tavrin-kelvane-fan-helper";

// Whether a status text is a JSON object whose "version" is exactly this version.
bool isCurrent(std::string_view status);

}  // namespace FanHelperIDs

// The helper's operations. Each reply is called exactly once, on the connection's own
// thread; messages are never absent (empty where there is nothing to say).
class FanHelperProtocol {
public:
    virtual ~FanHelperProtocol() = default;

    // The status document as one JSON text.
    virtual void status(std::function<void(std::string text)> reply) = 0;
    // "manual" drives `fan` at `rpm`; any other mode gives it back to automatic control.
    virtual void setFan(std::int64_t fan, std::string mode, double rpm,
                        std::function<void(bool ok, std::string message)> reply) = 0;
    // Every fan under manual control back to automatic; false when any refused.
    virtual void resetAll(std::function<void(bool ok)> reply) = 0;
    // The application is alive; no reply.
    virtual void heartbeat() = 0;
    // Sets (megabytes above 0) or lifts (0) one process's memory ceiling.
    virtual void setMemoryLimit(std::int32_t pid, std::int64_t megabytes,
                                std::function<void(bool ok, std::string message)> reply) = 0;
    // Puts the named interfaces last in the system's order; an empty list hands all back.
    virtual void setLastRank(std::vector<std::string> names, std::function<void(bool ok, std::string message)> reply) = 0;
    // smartctl's JSON for the USB disk `disk` ("sdb") as the message; a helper that does not
    // know the request answers false and "unknown request", and so does this default.
    virtual void smartctlReading(std::string disk, std::function<void(bool ok, std::string message)> reply) {
        (void)disk;
        reply(false, "unknown request");
    }
};

// The link to the helper could not be made or the helper failed its checks.
struct FanHelperLinkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A connection to the helper listening at `socket`. The socket must lie in a folder that
// only root may change and the process serving it must run as root. `invalidated` is
// called once, on the connection's thread, when the link ends; every reply still owed is
// then called with a failure ("" status, false), and so is every later request. Null when
// no socket answers or its peer fails the checks.
std::unique_ptr<FanHelperProtocol> connectFanHelper(const std::filesystem::path& socket, std::function<void()> invalidated);
// The same, saying why when there is no connection. Throws FanHelperLinkError.
std::unique_ptr<FanHelperProtocol> openFanHelper(const std::filesystem::path& socket, std::function<void()> invalidated);
