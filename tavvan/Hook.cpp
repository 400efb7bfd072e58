#include "tavvan/Hook.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Simulators/SimService.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "tavvan/CurrentSnapshot.hpp"
#include "tavvan/HookAnswer.hpp"
#include "tavvan/HookInput.hpp"
#include "tavvan/HookOutput.hpp"
#include "tavvan/HookState.hpp"
#include "tavvan/SimulatorGate.hpp"

#include <algorithm>

namespace Hook {

const char* const serviceRefusal =
    "Tavrin Kelvane (D104): the simulator service CoreSimulator is shared by every AI session, Xcode and the owner; "
    "only the owner restarts it (Tavrin Kelvane → Очередь ИИ → «Перезапустить…»). Simulator jobs in the queue wait until it "
    "answers again: `tavvan simulators` says its state. Shut down only devices you booted yourself "
    "(`xcrun simctl shutdown UDID`).";

namespace {

// status.json is trusted this long; without it the hook measures for a moment itself.
constexpr double statusMaxAge = 30.0;
constexpr double hookMeasureSeconds = 0.3;

double secondsNow() { return Clock::secondsSince1970(Clock::now()); }

// A shell command of the agent: the devices it boots are recorded for the agent, and a
// command that would stop the simulator service is refused.
std::optional<std::string> shellCommand(const std::string& command) {
    const std::vector<std::string> booted = SimulatorUse::bootTargets(command);
    if (!booted.empty()) SimLedger::claim(booted, Session::myAgent(), true, Clock::now());
    if (SimService::killsService(command)) return refusalLine(serviceRefusal);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> respond(const Input& input) {
    const bool beforeTool = input.event == "PreToolUse";
    if (beforeTool && SimulatorGate::isSimulatorTool(input.tool)) return SimulatorGate::answer(input.tool, input.toolInput);
    if (beforeTool && input.tool == "Bash") {
        if (auto refusal = shellCommand(input.toolInput.command)) return refusal;
    }

    const VantorSnapshot snapshot = tavvan::storedOrMeasured(statusMaxAge, hookMeasureSeconds);
    const LoadLevel level = snapshot.assessment.level;
    const std::string& command = input.toolInput.command;

    const std::filesystem::path stateFile = HookState::file(VantorStore::directory());
    HookState state = HookState::load(stateFile);
    const HookState::Entry entry = state.entry(input.session);
    const double now = secondsNow();

    Context context;
    context.tickets = JobQueue::current(Clock::fromSecondsSince1970(now));
    // Only a running job that reports its silence and names its agent can be this
    // session's silent job: without one, this session's agent is not looked for.
    const bool silentJobs = std::any_of(context.tickets.begin(), context.tickets.end(), [](const QueueTicket& t) {
        return isRunning(t) && t.silentSeconds && t.agent;
    });
    context.silentJob = silentJobs ? ownSilentJob(context.tickets, Session::myAgent()) : nullptr;
    const bool reminderDue = context.silentJob && now - entry.silent > heavyRepeat;

    const Reply chosen = reply(Situation{input.event, level, isHeavyCall(input.tool, command),
                                         isQueuedCommand(command), entry.level, now - entry.time, reminderDue});
    if (chosen == Reply::nothing) return std::nullopt;

    state.answered(input.session, bucket(level), chosen == Reply::warning, reminderDue, now);
    Files::createDirectories(stateFile.parent_path());
    state.save(stateFile);  // a failed write only repeats the next answer

    if (const std::optional<OverloadGuard> guard = OverloadGuard::load()) context.guardAdvice = guard->agentAdvice();
    if (context.silentJob) context.stopSilentMinutes = QueueGuardSettings::loadShared().stopSilentMinutes;
    return adviceLine(message(snapshot, context), input.event);
}

}  // namespace Hook
