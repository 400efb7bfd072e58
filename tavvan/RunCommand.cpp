// `run`: takes a turn in the queue for a command, runs it under supervision when the turn
// comes, and ends with a status that tells the calling agent what happened.

#include "Platform/Paths.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "VantorCore/Queue/JobLoad.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/RemoteRun.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "tavvan/AfterJob.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/JobLaunch.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/QueueWaiter.hpp"
#include "tavvan/RemoteHandOver.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace tavvan {

namespace {

const char* const runUsage =
    "Usage: tavvan run [--label TEXT] [--max-wait SEC] [--limit 2h|none] [--quiet-ok] [--keep-simulator] "
    "[--remote-ok|--prefer-remote [--needs a,b] [--artifact PATH]…] -- COMMAND...";


// Matches whole words only, so "--limit=2h" does not count as --limit.
bool has(const std::vector<std::string>& options, const char* flag) {
    return std::find(options.begin(), options.end(), flag) != options.end();
}

// The capability words of --needs, trimmed, without empty pieces; "simulator" added for
// a command that uses simulators.
std::vector<std::string> needsList(const std::optional<std::string>& value, const std::vector<std::string>& command) {
    // With " a,,b" the pieces are " a", "" and "b": the first is trimmed to "a", the second is
    // dropped and the third runs to the end of the text. An absent or empty value goes through the
    // loop once and adds nothing.
    std::vector<std::string> needs;
    const std::string text = value.value_or("");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string piece = text.substr(start, comma - start);
        const auto first = piece.find_first_not_of(" \t");
        const auto last = piece.find_last_not_of(" \t");
        if (first != std::string::npos) needs.push_back(piece.substr(first, last - first + 1));
        // After the last piece this is one past the text's size, which ends the loop.
        start = comma + 1;
    }
    // The check for an existing "simulator" keeps the word from being listed twice when the caller
    // already gave it.
    if (!has(needs, "simulator") && SimulatorUse::inCommand(command)) needs.emplace_back("simulator");
    return needs;
}

// Every value given after `flag`, in order.
std::vector<std::string> optionValues(const char* flag, const std::vector<std::string>& options) {
    std::vector<std::string> values;
    // Stops one short of the end, so a flag that is the last word, with no value after it, adds
    // nothing.
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == flag) values.push_back(options[i + 1]);
    return values;
}

// Finishes the ticket of a job that ended on another machine; the tool's exit status.
int finishRemote(const std::string& id, const RemoteDispatchResult& result, double limit) {
    // The load is read before the ticket is finished, so it can be stored with the ticket.
    const JobLoad endLoad = JobLoad::of(QueueWaiter::snapshot(), SimLedger::current(Clock::now()));
    JobQueue::finish(id, result.status, result.timedOut, std::nullopt, Clock::now(), endLoad);
    if (!result.timedOut) return result.status;
    // A limit of 0 or less has no length to name, so the message then speaks of 7200 seconds.
    printError("tavvan: stopped after " + QueueGuardSettings::spoken(limit > 0 ? limit : 7200) +
               " by the time limit; exit 124. Give it more with --limit 4h, or --limit none.");
    return 124;
}

// Launches the job on its turn and finishes its ticket; the tool's exit status.
int runOnTurn(const std::vector<std::string>& command, const std::string& id, QueueWaiter::Supervision supervision) {
    // Stays empty when supervision.names is null, which switches off the simulator shutdown after
    // the job. The list has to be taken before the launch: it tells simulators that were already
    // booted from those booted since.
    std::optional<std::set<std::string>> bootedBefore;
    if (supervision.names) bootedBefore = SimLedger::bootedNow();
    const QueueWaiter::Launched launched = QueueWaiter::run(command, id, supervision);
    const auto reason = launched.stop->reason();
    const std::string detail = launched.stop->detail();

    // Skipped when the job was stopped because the simulator was down. The names are read only
    // now, after the run, through the pointer that the copies of supervision share.
    if (bootedBefore && reason != QueueRecord::Result::simulatorDown)
        QueueWaiter::shutDownBootedSimulators(*bootedBefore, supervision.names->set(), Session::myAgent(), id);

    const JobLoad endLoad = JobLoad::of(QueueWaiter::snapshot(), SimLedger::current(Clock::now()));
    const bool timedOut = reason == QueueRecord::Result::timedOut;
    // A timeout is recorded by its flag alone, with no reason beside it; any other stop passes its
    // reason.
    JobQueue::finish(id, launched.status, timedOut, timedOut ? std::nullopt : reason, Clock::now(), endLoad);

    // The ticket keeps the launched status, while the caller gets the status chosen here, which
    // may differ from it.
    const QueueWaiter::Ending ending = QueueWaiter::ending(launched.status, reason, detail, supervision.limit);
    if (!ending.message.empty()) printError(ending.message);
    return ending.status;
}

}  // namespace

// Reads the options, joins the queue with one ticket and loops until that ticket is finished.
// Usage and --limit errors return 2 before the join, so they leave no ticket behind.
int runCommand(const CommandLine& line) {
    const std::vector<std::string>& arguments = line.arguments();
    // Only the first "--" divides the line: in "--quiet-ok -- make -- all" the command is "make --
    // all". Option words inside the command are therefore never read as options of this tool.
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    if (dashes == arguments.end() || dashes + 1 == arguments.end()) {
        printLine(runUsage);
        return 2;
    }
    const std::vector<std::string> options(arguments.begin(), dashes);
    const std::vector<std::string> command(dashes + 1, arguments.end());

    const std::string label = optionValue("--label", options).value_or(Text::joined(command, " "));
    // A missing --max-wait becomes 0, which means no deadline further down.
    const double maxWait = parseSeconds(optionValue("--max-wait", options).value_or("")).value_or(0);
    const QueueGuardSettings settings = QueueGuardSettings::loadShared();
    // Seconds from here on: a setting of 120 minutes gives 7200. A --limit on the command line
    // replaces it.
    double limit = settings.limitMinutes * 60.0;
    if (has(options, "--limit")) {
        const auto value = optionValue("--limit", options);
        const auto parsed = value ? QueueGuardSettings::parseDuration(*value) : std::nullopt;
        if (!parsed) {
            printError("tavvan: --limit takes a duration such as 90m, 2h or none");
            return 2;
        }
        limit = *parsed;
    }

    // A run inside a job that already has the turn starts at once, without a ticket and with
    // default supervision. If it queued instead, it could wait for a turn that its own caller is
    // holding.
    if (QueueWaiter::holdsTurn()) return QueueWaiter::run(command, std::nullopt, {}).status;

    const char* guestValue = std::getenv("TAVVAN_GUEST");
    // An empty TAVVAN_GUEST counts as not set.
    const std::optional<std::string> guest =
        guestValue != nullptr && *guestValue != '\0' ? std::optional<std::string>(guestValue) : std::nullopt;
    const bool preferRemote = has(options, "--prefer-remote");
    bool remoteOK = false;
    // A guest's job is never offered to another machine, whatever its options say. A refused
    // command is no error either: the reason is printed and the job stays local.
    if ((has(options, "--remote-ok") || preferRemote) && !guest) {
        if (const auto refused = RemoteRun::refusal(command))
            printError("tavvan: --remote-ok ignored: " + *refused + "; the job runs on this Mac");
        else
            remoteOK = true;
    }
    // Worked out for local jobs too, since the ticket carries the needs in both cases.
    const std::vector<std::string> needs = needsList(optionValue("--needs", options), command);

    // If the current folder can't be read, the ticket gets an empty folder and the join still goes
    // ahead.
    std::error_code ignored;
    const std::string id = JobQueue::join(static_cast<std::int32_t>(::getpid()), Session::myAgent(),
                                          label,
                                          std::filesystem::current_path(ignored).string(), false, true, guest,
                                          remoteOK, needs, preferRemote, Clock::now());
    // One fixed moment for the whole loop, so a requeue after a remote attempt does not give the
    // job more waiting time.
    const std::optional<Date> deadline =
        maxWait > 0 ? std::optional<Date>(QueueWaiter::deadlineAfter(Clock::now(), maxWait)) : std::nullopt;

    QueueWaiter::Supervision supervision;
    supervision.ticket = id;
    supervision.limit = limit;
    supervision.quietOK = has(options, "--quiet-ok");
    supervision.guest = guest.has_value();
    // Leaving names null is how --keep-simulator and the shutDownAfterJob setting turn off the
    // cleanup in runOnTurn.
    if (!has(options, "--keep-simulator") && settings.shutDownAfterJob) {
        supervision.names = std::make_shared<QueueWaiter::Names>();
        const auto names = SimulatorDevices::simulatorNames(SimulatorDevices::devicesFolder(Paths::home()));
        // The command is searched as one joined text, so a device name with spaces can be found
        // even when it was split over several arguments.
        for (const auto& [key, name] : SimulatorUse::devices({Text::joined(command, " ")}, names))
            supervision.names->insert(key);  // upper case already
    }

    // Goes round again only after a remote attempt that did not finish; every other outcome
    // returns.
    while (true) {
        const QueueWaiter::Turn turn = QueueWaiter::waitTurn(id, std::nullopt, deadline);
        switch (turn.kind) {
        case QueueWaiter::Turn::Kind::timedOut:
            // The ticket is closed without a status because the command never ran. Exit 75 tells
            // this apart from a failure of the command.
            JobQueue::finish(id, std::nullopt, false, std::nullopt, Clock::now(), std::nullopt);
            printError("tavvan: not started, the turn did not come in time");
            return 75;
        case QueueWaiter::Turn::Kind::remote: {
            const RemoteDispatchResult result = QueueWaiter::runRemote(id, turn.runner, turn.name, limit, label, command,
                                                                       optionValues("--artifact", options));
            // Only a finished remote job closes the ticket. After any other result the same ticket
            // goes back to the queue, and the break leaves just the switch, so the loop waits for
            // the next turn.
            if (result.kind == RemoteDispatchResult::Kind::finished) return finishRemote(id, result, limit);
            if (result.kind == RemoteDispatchResult::Kind::stayLocal)
                printError("tavvan: not sent to another Mac (" + result.text + "); the job runs on this Mac");
            JobQueue::requeue(id);
            break;
        }
        case QueueWaiter::Turn::Kind::go:
            return runOnTurn(command, id, supervision);
        }
    }
}

}  // namespace tavvan
