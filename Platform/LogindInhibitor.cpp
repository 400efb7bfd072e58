/*
 * Makes one Inhibit call on a connection of its own and returns a duplicate of the descriptor in
 * the reply. An SdBusError thrown at any step ends in the same empty result.
 */
#include "Platform/LogindInhibitor.hpp"

#include "Platform/SdBus.hpp"

#include <fcntl.h>

namespace LogindInhibitor {

std::optional<int> take(const std::string& busAddress, const Request& request, std::chrono::milliseconds timeout) {
    try {
        SdBus::Connection bus(busAddress);
        SdBus::Message call = bus.methodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                             "org.freedesktop.login1.Manager", "Inhibit");
        SdBus::check(bus.functions().messageAppend(call.get(), "ssss", request.what.c_str(), request.who.c_str(),
                                                   request.why.c_str(), request.mode.c_str()),
                     "inhibit request");
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
        // A zero or negative timeout becomes one microsecond; cast to unsigned, a negative one
        // would turn into a huge wait.
        SdBus::Message reply = bus.call(call, micros > 0 ? static_cast<std::uint64_t>(micros) : 1);
        int fd = -1;
        SdBus::check(bus.functions().messageRead(reply.get(), "h", &fd), "inhibitor");
        // The reply owns its descriptor: a copy of our own outlives it.
        const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (kept < 0) return std::nullopt;
        return kept;
    } catch (const SdBus::SdBusError&) {
        return std::nullopt;
    }
}

}  // namespace LogindInhibitor
