#pragma once
// Turns a Unix signal into a callback on the owner's queue, or simply makes a signal
// harmless. Either way the signal gets a handler of its own (never "ignore", which
// child processes would inherit): it restarts interrupted system calls, so a caught
// signal neither ends the process nor breaks a slow call. A caught signal stays caught
// for the rest of the process; the handler is process-wide.

#include "Platform/WorkQueue.hpp"

#include <functional>
#include <memory>
#include <stdexcept>

struct CaughtSignalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace CaughtSignal {

// Who sent a delivery. A process sends with kill(2), sigqueue(3) or tgkill(2) (a
// si_code of 0 or below); the kernel sends for a terminal's interrupt, quit or hang-up
// keys and for its own reasons (a positive si_code).
enum class Sender { process, kernel };

// A watch of one signal; the callback runs while the source lives and is not cancelled.
class Source {
public:
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Ends the watch; the signal stays caught. Callbacks already handed to the queue
    // do nothing after this returns.
    void cancel();

    struct Watch;
    explicit Source(std::shared_ptr<Watch> watch);

private:
    std::shared_ptr<Watch> watch_;
};

// Catches `signal` and calls `callback` on `queue` after its deliveries (several
// deliveries close together may give one call). Throws CaughtSignalError for a signal
// that cannot be caught.
std::unique_ptr<Source> watch(int signal, WorkQueue queue, std::function<void()> callback);

// As watch, and tells the callback who sent the delivery. Deliveries close together
// from the same kind of sender may give one call.
std::unique_ptr<Source> watchSenders(int signal, WorkQueue queue, std::function<void(Sender)> callback);

// Catches `signal` with a handler that does nothing. Throws CaughtSignalError for a
// signal that cannot be caught.
void catchQuietly(int signal);

}  // namespace CaughtSignal
