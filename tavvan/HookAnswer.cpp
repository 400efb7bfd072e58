/*
 * Chooses between a warning, a reminder and silence for one call, and builds the advice text.
 * reply() folds the load level into two buckets and passes the call to the rule for its event; the
 * stored bucket and the seconds since the last warning keep the same advice from being repeated.
 * Both arrive in the Situation, so nothing here touches the state file. message() starts from the
 * compact load line and appends the sentences the Context calls for.
 */
#include "tavvan/HookAnswer.hpp"

#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "tavvan/HookHeavyCommand.hpp"

#include <algorithm>

namespace Hook {

namespace {

// Reminds the session of its silent job when one is due, else says nothing.
Reply reminderOrNothing(const Situation& s) { return s.reminderDue ? Reply::reminder : Reply::nothing; }

bool storedLoaded(const Situation& s) { return s.storedLevel && *s.storedLevel == loaded; }

// On a loaded machine a session whose stored bucket is calm or missing is warned at once; after
// that it takes more than promptRepeat, so at exactly 1800 s it still gets no new warning.
Reply atPrompt(const Situation& s, bool isLoaded) {
    if (!isLoaded) return reminderOrNothing(s);
    if (!storedLoaded(s) || s.elapsed > promptRepeat) return Reply::warning;
    return reminderOrNothing(s);
}

Reply beforeTool(const Situation& s, bool isLoaded) {
    // Busy falls in the calm bucket: a session stored as calm gets no warning for a heavy call at
    // busy until more than 600 s have passed, while a session without an entry is warned at once.
    const bool news = !s.storedLevel || *s.storedLevel != bucket(s.level) || s.elapsed > heavyRepeat;
    if (s.heavy && !s.queued && s.level >= LoadLevel::busy && news) return Reply::warning;
    // The step from calm to loaded is told even for a light or already queued call; once loaded is
    // stored, only the heavy-call rule above repeats the warning.
    if (isLoaded && !storedLoaded(s)) return Reply::warning;
    return reminderOrNothing(s);
}

std::string silentJobSentence(const QueueTicket& job, const Context& context) {
    std::string text = " Your queued job «" + job.label + "» (tavvan run, pid " + std::to_string(job.holder) +
                       ") has had no CPU, disk or output for " + std::to_string(job.silentMinutes().value_or(0)) +
                       " min (" + std::to_string(JobQueue::waitingBehind(context.tickets)) +
                       " waiting behind it): check its log; if it is hung, stop it (kill_ai_process or tavvan stop "
                       "PID) and find out why before running it again";
    // The sentence is still open here, and each branch closes it; with 0 or less no automatic stop
    // is announced.
    if (context.stopSilentMinutes > 0) {
        text += "; Tavrin Kelvane stops it by itself after " + std::to_string(context.stopSilentMinutes) +
                " min if another job waits for its slot.";
    } else {
        text += ".";
    }
    if (job.needsSimulator())
        text += " A simulator job whose simulator service does not answer is stopped with exit 69: do not rerun it then.";
    return text;
}

}  // namespace

// Relies on LoadLevel being declared in order of severity, as does the comparison with busy in
// beforeTool().
std::string_view bucket(LoadLevel level) { return level >= LoadLevel::overloaded ? loaded : calm; }

Reply reply(const Situation& s) {
    const bool isLoaded = bucket(s.level) == loaded;
    // A session start ignores the stored bucket and the elapsed time, so a loaded machine is
    // reported at each one.
    if (s.event == "SessionStart") return isLoaded ? Reply::warning : reminderOrNothing(s);
    if (s.event == "UserPromptSubmit") return atPrompt(s, isLoaded);
    // Every other event name ends up here, including the default that parseInput() leaves when the
    // name is missing.
    return beforeTool(s, isLoaded);
}

bool isHeavyCall(std::string_view tool, std::string_view command) {
    return tool == "Agent" || tool == "Task" || isHeavyCommand(command);
}

bool isQueuedCommand(std::string_view command) {
    return command.find("tavvan run") != std::string_view::npos || command.find("tavvan wait") != std::string_view::npos;
}

// The result points into `tickets`. Moving that vector into a Context keeps the pointer valid;
// copying it leaves the pointer on the original, which must then outlive its use.
const QueueTicket* ownSilentJob(const std::vector<QueueTicket>& tickets, std::optional<std::int32_t> agent) {
    if (!agent) return nullptr;
    const auto found = std::find_if(tickets.begin(), tickets.end(), [&](const QueueTicket& t) {
        return isRunning(t) && t.silentSeconds && t.agent == agent;
    });
    return found == tickets.end() ? nullptr : &*found;
}

std::string message(const VantorSnapshot& snapshot, const Context& context) {
    std::string text = "[Tavrin Kelvane] " + Compact::line(snapshot);
    if (!snapshot.assessment.reasons.empty()) text += " Why: " + Text::joined(snapshot.assessment.reasons, "; ") + ".";
    text += " Heavy work (builds, tests, simulators, downloads): run it as `tavvan run --label \"what\" -- <command>`; "
            "it waits its turn in the one queue of all AI sessions and starts by itself: no polling, no retries.";
    if (context.guardAdvice) text += " " + *context.guardAdvice;
    if (!context.tickets.empty()) {
        const auto running = std::count_if(context.tickets.begin(), context.tickets.end(), isRunning);
        const auto waiting = std::count_if(context.tickets.begin(), context.tickets.end(), isWaiting);
        text += " Queue now: " + std::to_string(running) + " running, " + std::to_string(waiting) + " waiting.";
    }
    if (context.silentJob) text += silentJobSentence(*context.silentJob, context);
    return text;
}

}  // namespace Hook
