/*
 * Decides whether a simulator tool call may go ahead, and returns a line of text only when there
 * is something to tell the agent. Each call builds a short-lived Gate, which first tries to renew
 * the agent's existing turn and joins the queue only for calls that start work. Since nothing
 * lives on between calls, the shared state is in the JobQueue tickets, found by label and agent,
 * and in the SimLedger claims. A wait ends in a granted turn, a refusal, a warning, or silence
 * when the ticket was cancelled. A QueueError anywhere lets the call through.
 */
#include "tavvan/SimulatorGate.hpp"

#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/WaitReason.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "tavvan/CurrentSnapshot.hpp"
#include "tavvan/HookInput.hpp"
#include "tavvan/HookOutput.hpp"
#include "tavvan/QueueWaiter.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace SimulatorGate {

namespace {

constexpr double snapshotMaxAge = 30.0;
constexpr double gateMeasureSeconds = 0.5;
constexpr std::string_view buildSuffix = "__build";

using Agent = std::optional<std::int32_t>;

// The label is the only mark of a turn, so joining, renewing and finding turns must all use the
// same one.
bool isTurn(const QueueTicket& ticket) { return ticket.label == JobQueue::simulatorTurnLabel; }

std::string workingFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

// One call of a simulator tool, with the pacing's seams filled in.
class Gate {
public:
    // The input is kept by reference and must outlive the Gate; the pacing is copied, because its
    // clock may be filled in here.
    Gate(std::string_view tool, const Hook::ToolInput& input, const Pacing& pacing)
        : input_(input), pacing_(pacing) {
        const bool build = tool.ends_with(buildSuffix);
        startsWork_ = build || input.action == "attach" || input.action == "launch";
        // A build needs a turn but opens no device, so it claims none; attach and launch do both.
        // Any other action does neither.
        opensDevice_ = startsWork_ && !build;
        if (!pacing_.now) pacing_.now = Clock::now;
    }

    // The order matters: cheap exits come first, then the renewal, then the checks that can
    // refuse, and joining the queue comes last.
    std::optional<std::string> answer() {
        if (!startsWork_) {
            if (!input_.targets.empty()) SimLedger::claim(input_.targets, std::nullopt, false, pacing_.now());
            // With no turn in the queue there is nothing to renew, so most of the work, the agent
            // lookup included, is skipped. A detach goes on, because it has to end turns.
            if (input_.action != "detach" && !anyTurn()) return std::nullopt;
        }
        agent_ = pacing_.agent ? pacing_.agent() : Session::myAgent();
        if (input_.action == "detach") {
            finishTurns();
            return std::nullopt;
        }
        // Comes before the renewal, which returns early; otherwise a launch under an existing turn
        // would leave its device unclaimed.
        if (opensDevice_) claimTargets();
        if (JobQueue::renew(std::string(JobQueue::simulatorTurnLabel), agent_, lease, pacing_.now()))
            return std::nullopt;
        // Calls that start no work never queue. This also guarantees that agent_ is set in
        // granted, which dereferences it.
        if (!startsWork_ || !agent_) return std::nullopt;
        const std::vector<QueueTicket> tickets = JobQueue::current(pacing_.now());
        if (runsSimulatorJob(tickets)) return std::nullopt;
        const int limit = QueueGuardSettings::loadShared().simulatorJobs;
        // A limit of 0 or less means no cap here. With a limit of 2 and two jobs running, the call
        // is refused at once and no ticket is made; with one running it goes on to wait for a
        // turn.
        if (limit > 0 && runningHere(tickets) >= limit) return Hook::refusalLine(limitReached(limit));
        return takeTurn();
    }

private:
    bool anyTurn() const {
        const std::vector<QueueTicket> tickets = JobQueue::current(pacing_.now());
        return std::any_of(tickets.begin(), tickets.end(), isTurn);
    }

    void claimTargets() const { SimLedger::claim(input_.targets, agent_, true, pacing_.now()); }

    void finishTurns() const {
        for (const QueueTicket& ticket : JobQueue::current(pacing_.now())) {
            // Other tickets of the same agent, such as its `run` jobs, are left alone.
            if (isTurn(ticket) && ticket.agent == agent_) finish(ticket.id);
        }
    }

    void finish(const std::string& id) const {
        JobQueue::finish(id, std::nullopt, false, std::nullopt, pacing_.now(), std::nullopt);
    }

    // A `run` job of this agent that needs the simulator is running: the session's
    // simulator work already has its turn.
    bool runsSimulatorJob(const std::vector<QueueTicket>& tickets) const {
        return std::any_of(tickets.begin(), tickets.end(), [&](const QueueTicket& t) {
            return t.agent == agent_ && isRunning(t) && t.needsSimulator();
        });
    }

    static std::int64_t runningHere(const std::vector<QueueTicket>& tickets) {
        // Tickets with a runner are not counted, so jobs given to another machine don't use up
        // this limit.
        return std::count_if(tickets.begin(), tickets.end(),
                             [](const QueueTicket& t) { return isRunning(t) && !t.runner && t.needsSimulator(); });
    }

    VantorSnapshot snapshot() const {
        return pacing_.snapshot ? pacing_.snapshot() : tavvan::storedOrMeasured(snapshotMaxAge, gateMeasureSeconds);
    }

    void sleep(double seconds) const {
        if (pacing_.sleep) {
            pacing_.sleep(seconds);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
    }

    // Strictly less: with a turnWait of 60, exactly 60 seconds after joining is already too late.
    bool timeLeft(Date joined) const { return Clock::secondsBetween(joined, pacing_.now()) < pacing_.turnWait; }

    // The turn is the agent's from now on.
    std::optional<std::string> granted(const std::string& id) const {
        // The ticket was joined under this process's pid, so it has to be handed over before the
        // gate returns. The claim is then made again, as time may have passed in the queue since
        // the first one.
        JobQueue::hand(id, *agent_);
        if (opensDevice_) claimTargets();
        return std::nullopt;
    }

    std::optional<std::string> takeTurn() const {
        const Date joined = pacing_.now();
        // Joins with "simulator" as its need and with the remote options off, as the turn is for a
        // session on this machine.
        const std::string id = JobQueue::join(static_cast<std::int32_t>(::getpid()), agent_,
                                              std::string(JobQueue::simulatorTurnLabel), workingFolder(), false, false,
                                              std::nullopt, false, std::vector<std::string>{"simulator"}, false, joined);
        while (true) {
            const VantorSnapshot current = snapshot();
            const JobQueue::Step step =
                JobQueue::step(id, current.assessment, lease, pacing_.now(), QueueWaiter::stepSources(current));
            switch (step.kind) {
            case JobQueue::Step::Kind::go:
            // Both kinds of go grant the turn here; nothing is sent to a runner.
            case JobQueue::Step::Kind::goRemote: return granted(id);
            // A cancelled ticket does not block the call: it goes ahead without a turn or a
            // message.
            case JobQueue::Step::Kind::cancelled: return std::nullopt;
            case JobQueue::Step::Kind::wait: break;
            }
            if (!timeLeft(joined)) break;
            sleep(pacing_.step);
            // Checked again after the sleep so that no step is made once the time is up. With 60
            // and 3 seconds, a sleep begun at 57 ends at 60 and the wait is over.
            if (!timeLeft(joined)) break;
        }
        return gaveUp(id);
    }

    // The wait is over without a turn: why it waited decides.
    std::optional<std::string> gaveUp(const std::string& id) const {
        // Must be read before finish is called, while the ticket is still among the current ones.
        std::optional<std::string> reason;
        for (const QueueTicket& ticket : JobQueue::current(pacing_.now()))
            if (ticket.id == id) reason = ticket.waitReason;
        // The owner's cap is the only reason that refuses the call after a wait.
        if (reason == WaitReason::simulatorCap) {
            finish(id);
            return Hook::refusalLine(limitStayed());
        }
        // A silent service or a critical load only warns: the ticket is closed and the call goes
        // ahead without a turn.
        if (reason == WaitReason::simulatorService || JobQueue::hardLimit(snapshot().assessment)) {
            finish(id);
            return Hook::adviceLine(noTurn(reason), "PreToolUse");
        }
        // For any other reason the agent has waited long enough, so the turn is started without
        // the queue's go and granted as usual.
        JobQueue::start(id, lease, pacing_.now());
        return granted(id);
    }

    const Hook::ToolInput& input_;
    Pacing pacing_;
    bool startsWork_ = false;
    bool opensDevice_ = false;
    Agent agent_;
};

}  // namespace

bool isSimulatorTool(std::string_view tool) { return tool.starts_with(toolPrefix); }

std::optional<std::string> answer(std::string_view tool, const Hook::ToolInput& input, const Pacing& pacing) {
    try {
        return Gate(tool, input, pacing).answer();
    } catch (const QueueError&) {
        // The queue could not be changed: the call goes ahead rather than wait on it.
        return std::nullopt;
    }
}

std::string limitReached(int limit) {
    // A limit of 1 gives "1 simulator job at once and it runs now", 2 gives "2 simulator jobs at
    // once and they run now".
    const bool one = limit == 1;
    return "Tavrin Kelvane (D105): the owner allows " + std::to_string(limit) + " simulator job" + (one ? "" : "s") +
           " at once and " + (one ? "it runs" : "they run") +
           " now. Do other work and try again later, or run the work as `tavvan run --needs simulator -- <command>`, "
           "which waits for its turn.";
}

std::string limitStayed() {
    return "Tavrin Kelvane (D105): the owner's limit of simulator jobs at once is reached. Do other work and try "
           "again later.";
}

std::string noTurn(const std::optional<std::string>& reason) {
    // gaveUp passes no reason when only the load stood in the way, hence the default text.
    const std::string why = reason ? WaitReason::english(*reason) : "the Mac is critically loaded";
    return "[Tavrin Kelvane] No simulator turn: " + why + ". Prefer light work until it passes.";
}

}  // namespace SimulatorGate
