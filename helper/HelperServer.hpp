#pragma once
// The helper's socket loop: accepts the application's connections after checking who is
// at the other end, reads JSON-line requests, carries them out one at a time on the
// service and writes the replies; runs the watchdog every 5 seconds and ends on SIGTERM
// or when idle.

#include "helper/HelperOptions.hpp"

#include <functional>

// Gives back what an earlier run left, then serves on the socket `listen` opens (-1 when
// it cannot) until SIGTERM or the idle exit; the process's exit status. SIGTERM that comes
// during start-up waits for the loop.
int serveHelper(const HelperOptions& options, const std::function<int()>& listen);
