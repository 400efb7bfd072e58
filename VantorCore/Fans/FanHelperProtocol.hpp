#pragma once
// What the application and the privileged helper agree on: the helper's fixed names and
// version, and its six operations. The application holds a connection that implements the
// operations over the helper's socket; the helper serves them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FanHelperIDs {

// The helper's name: its unit's stem and the subsystem of its log.
inline constexpr std::string_view machService = "com.plorva.TavrinVantor.FanHelper";
// The protocol version a helper reports in its status.
inline constexpr std::string_view version = "1.8";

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
};

// A connection to the helper listening at `socket`. `invalidated` is called once, on the
// connection's thread, when the link ends or the peer fails its checks; every reply still
// owed is then called with a failure ("" status, false). Null when no socket answers.
std::unique_ptr<FanHelperProtocol> connectFanHelper(const std::filesystem::path& socket, std::function<void()> invalidated);
