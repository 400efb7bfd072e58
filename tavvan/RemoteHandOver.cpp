#include "tavvan/RemoteHandOver.hpp"

#include "Platform/BootSignal.hpp"
#include "Platform/CaughtSignal.hpp"
#include "Platform/Clock.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "tavvan/PrintLine.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace QueueWaiter {
namespace {

// The exit status the first signal during a hand-over chose.
struct Stopped {
    std::mutex lock;
    std::optional<std::int32_t> value;
};

[[noreturn]] void finishAndExit(const std::string& ticket, std::int32_t status) {
    JobQueue::finish(ticket, status, false, std::nullopt, Clock::now(), std::nullopt);
    std::_Exit(status);
}

}  // namespace

RemoteDispatchResult runRemote(const std::string& ticket, const std::string& runner, const std::string& name,
                               double limit, const std::string& label, const std::vector<std::string>& command,
                               const std::vector<std::string>& artifacts) {
    std::optional<RunnerTarget> target;
    for (const RunnerTarget& t : RunnersConfig::load().runners) {
        if (t.macID == runner) {
            target = t;
            break;
        }
    }
    if (!target) {
        tavvan::printError("tavvan: " + name + " is no longer set up as a lending Mac \u2014 running on this Mac");
        return RemoteDispatchResult::requeue({});
    }
    RemoteDispatch dispatch(*target);
    auto stopped = std::make_shared<Stopped>();
    WorkQueue global = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
    auto interrupted = [stopped, &dispatch, ticket](std::int32_t status) {
        {
            std::lock_guard lock(stopped->lock);
            if (!stopped->value) stopped->value = status;
        }
        dispatch.cancel();
        // A runner that never confirms the stop: 6 s on the boot clock, so a machine that
        // slept meanwhile ends the job on waking.
        std::thread([ticket, status] {
            BootSignal never;
            never.wait(6);
            finishAndExit(ticket, status);
        }).detach();
    };
    std::unique_ptr<CaughtSignal::Source> onInt = CaughtSignal::watch(SIGINT, global, [&] { interrupted(130); });
    std::unique_ptr<CaughtSignal::Source> onTerm = CaughtSignal::watch(SIGTERM, global, [&] { interrupted(143); });

    std::error_code ignored;
    RemoteDispatch::Job job{ticket, Text::clipped(label, 120, ""), command,
                            std::filesystem::current_path(ignored).string(), limit > 0 ? limit : 7200, artifacts};
    RemoteDispatchResult result = dispatch.run(job);

    onInt->cancel();
    onTerm->cancel();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::optional<std::int32_t> status;
    {
        std::lock_guard lock(stopped->lock);
        status = stopped->value;
    }
    if (status) finishAndExit(ticket, *status);
    return result;
}

}  // namespace QueueWaiter
