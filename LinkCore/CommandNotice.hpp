#pragma once
// The push that tells the paired devices a command typed in a session of the session host
// has ended: finished or failed, what it was (secrets masked, cut at 80 characters), how
// long it ran and, for a failure, the exit code. It carries the session, so the device can
// open that terminal.

#include "LinkCore/PushNotifier.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace CommandNotice {

// What the session host tells of a command that ended.
struct Finished {
    std::string session;
    std::string title;                   // the session's title
    std::optional<std::string> command;  // the command line
    std::optional<std::int32_t> exitCode;
    double duration = 0;  // seconds
};

// The message maker: the text, minutes and outcome fixed once for every language.
PushNotifier::Builder message(const Finished& finished);

// A device wants it when its commands switch is on and the command ran at least its
// minutes (below 2 count as 1).
bool wants(const RemotePushRegistration& device, double duration);

// Posts it as "command", without a collapse key, to the devices that want it.
void post(const Finished& finished);

}  // namespace CommandNotice
