#pragma once
// Asking a running app to quit. Linux has no app-level quit request, so the app's main
// process gets SIGTERM, the request every Linux desktop app answers by quitting (and
// saving what it must); forcing it is SIGKILL.

#include <cstdint>

namespace RunningApp {

// Sends SIGTERM to the app's main process `pid` while it is still the process that
// started at `startTicks` (field 22 of its stat file) and belongs to this user. True
// when the request was sent; pids of 1 and below and this process itself are refused.
bool terminate(std::int32_t pid, std::uint64_t startTicks);

// The same with SIGKILL.
bool forceTerminate(std::int32_t pid, std::uint64_t startTicks);

}  // namespace RunningApp
