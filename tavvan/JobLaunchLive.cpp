// The launch on this machine, with the live watcher. Kept apart so that tests that give
// their own setup do not link the queue snapshot.

#include "tavvan/JobLaunch.hpp"

namespace QueueWaiter {

LaunchSetup liveLaunchSetup() {
    LaunchSetup setup;
    setup.watch = [](std::int32_t pid, const Supervision& supervision, std::shared_ptr<Stop> stop,
                     std::shared_ptr<Flag> ended, SerialQueue& limitQueue) {
        return QueueWaiter::watch(pid, supervision, std::move(stop), std::move(ended), limitQueue,
                                  liveWatchSources());
    };
    return setup;
}

Launched run(const std::vector<std::string>& command, const std::optional<std::string>& ticket,
             const Supervision& supervision) {
    return run(command, ticket, supervision, liveLaunchSetup());
}

}  // namespace QueueWaiter
