#pragma once
// What one request to stop a process came to, as the caller (an agent or the owner's
// view) is told.

#include <cstdint>
#include <string>
#include <vector>

struct StopResult {
    // The request was accepted and signalling was attempted (also when in the end no
    // process could be signalled); false for an unknown pid or a refusal.
    bool ok = false;
    // One English sentence for the caller.
    std::string message;
    // Signalled and ended, in signalling order.
    std::vector<std::int32_t> stopped;
    // Signalled and still running when the wait ended; on a refusal the refused pid alone.
    std::vector<std::int32_t> stillRunning;

    friend bool operator==(const StopResult&, const StopResult&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("ok", self.ok)("message", self.message)("stopped", self.stopped)("stillRunning", self.stillRunning);
    }
};
