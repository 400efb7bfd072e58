#pragma once
// A watcher pass that fails (the queue could not be locked, say) is told on standard
// error and the next pass tries again.

#include <cstdio>
#include <exception>

namespace QueueWaiter {

// Runs `pass`; when it throws, tells why and answers a default value.
template <class Pass> auto guarded(Pass&& pass) {
    try {
        return pass();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavvan: job watcher: %s\n", error.what());
        return decltype(pass())();
    }
}

}  // namespace QueueWaiter
