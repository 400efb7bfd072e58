#pragma once
// One inhibitor lock of the login manager (logind's Inhibit over D-Bus): held as long as
// its descriptor is open, given back by closing it. No bus, no logind or a refusal give no
// lock; the caller asks again later.

#include <chrono>
#include <optional>
#include <string>

namespace LogindInhibitor {

struct Request {
    std::string what;  // "idle", "sleep", "shutdown", ... joined by ':'
    std::string who;
    std::string why;
    std::string mode;  // "block" or "delay"
};

// The lock's descriptor (close-on-exec, the caller's to close), or none.
std::optional<int> take(const std::string& busAddress, const Request& request,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace LogindInhibitor
