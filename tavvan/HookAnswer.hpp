#pragma once
// What the hook says to an assistant session and when: the choice between a load
// warning, a reminder of the session's silent job and nothing, and the advice text.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VantorSnapshot;

namespace Hook {

// Seconds between repeated warnings for heavy calls, and between silent-job reminders.
inline constexpr double heavyRepeat = 600.0;
// Seconds between repeated warnings at prompts while the machine stays loaded.
inline constexpr double promptRepeat = 1800.0;

inline constexpr std::string_view calm = "calm";
inline constexpr std::string_view loaded = "loaded";

// "calm" for ok and busy, "loaded" for overloaded and critical.
std::string_view bucket(LoadLevel level);

enum class Reply {
    nothing,   // no output, the state file left alone
    warning,   // advice, and the warning time stamped
    reminder,  // advice without stamping the warning time
};

// One call as the choice sees it.
struct Situation {
    std::string_view event;
    LoadLevel level = LoadLevel::ok;
    bool heavy = false;   // an agent or task tool, or a heavy command
    bool queued = false;  // the command already goes through the queue
    std::optional<std::string> storedLevel;
    double elapsed = 0;  // seconds since the session's last warning
    bool reminderDue = false;
};

Reply reply(const Situation& situation);

// The tool is an agent or task, or its command is heavy work.
bool isHeavyCall(std::string_view tool, std::string_view command);
// The command already asks for a turn: "tavvan run" or "tavvan wait".
bool isQueuedCommand(std::string_view command);

// The first running ticket of `tickets` with a silence figure that belongs to `agent`;
// none without an agent.
const QueueTicket* ownSilentJob(const std::vector<QueueTicket>& tickets, std::optional<std::int32_t> agent);

// What the advice text is made of besides the snapshot.
struct Context {
    std::optional<std::string> guardAdvice;  // the overload guard's words for agents
    std::vector<QueueTicket> tickets;        // the live queue
    const QueueTicket* silentJob = nullptr;  // the session's own silent job, from `tickets`
    int stopSilentMinutes = 0;               // the owner's setting; read only with a silent job
};

std::string message(const VantorSnapshot& snapshot, const Context& context);

}  // namespace Hook
