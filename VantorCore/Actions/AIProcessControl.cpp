/*
 * Stops a process, and on request its descendants, in two halves. plan decides from a process
 * table already in memory and signals nothing; carryOut sends the signals, waits and logs. stop
 * joins them: it reads the table, the lineage and the guest jobs, builds the classifier and hands
 * plan's targets to carryOut. Both halves must use the same readings, because the start ticks in
 * them tie each pid to the process that was judged.
 */
#include "VantorCore/Actions/AIProcessControl.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace AIProcessControl {

namespace {

constexpr double tableDeadline = 2.0;
constexpr std::chrono::milliseconds waitStep{100};

std::string joined(const std::vector<std::int32_t>& pids) {
    std::string out;
    for (std::int32_t pid : pids) {
        if (!out.empty()) out += ", ";
        out += std::to_string(pid);
    }
    return out;
}

StopResult unknownPid(std::int32_t pid) { return {false, "No process with pid " + std::to_string(pid) + ".", {}, {}}; }

std::string refusalText(const Classification& verdict) {
    switch (verdict.category) {
    case ProcessCategory::aiAgent: return "it is an AI tool itself (agent CLI or AI app).";
    case ProcessCategory::aiInfra: return "it is an MCP server or part of the process chain running this tool.";
    case ProcessCategory::userApp:
        return "it is the owner's app/process, not started by an AI agent. Propose it with suggest_quit_apps instead.";
    case ProcessCategory::system: return "it is a system process or belongs to another user.";
    // qualifies turns down an AI task only because of its session, so this category leaves the
    // switch for the sentence about another session.
    case ProcessCategory::aiTask: break;
    }
    std::string agent = verdict.agentPid ? std::to_string(*verdict.agentPid) : "?";
    return "it belongs to another live AI session (agent pid " + agent +
           "). Do not disturb it; wait_for_capacity or ask the owner.";
}

// The permission rule: an AI task, asked for by the owner, or orphaned, or of the
// asking agent's own session.
bool qualifies(const Classification& verdict, std::optional<std::int32_t> byAgent) {
    if (verdict.category != ProcessCategory::aiTask) return false;
    // A task of agent 500 passes for the owner and for agent 500; agent 600 gets it only when it
    // is orphaned. A task with no known agent that is not orphaned passes for the owner alone.
    return !byAgent || verdict.orphaned || (verdict.agentPid && *verdict.agentPid == *byAgent);
}

// The descendants of `root` that qualify, each after its own descendants. The walk
// keeps its own stack (a long chain of processes cannot exhaust the thread's) and
// visits every pid once, so parent links that form a cycle end it.
std::vector<std::int32_t> qualifyingDescendants(std::int32_t root, const ProcessMap& table,
                                                const std::function<bool(const ProcessReading&)>& admit) {
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> children;
    for (const auto& [pid, reading] : table) children[reading.ppid].push_back(pid);
    // Sorted siblings make the order of signals depend on the pids and not on how the table
    // happens to iterate.
    for (auto& [parent, pids] : children) std::sort(pids.begin(), pids.end());

    struct Frame {
        std::int32_t pid;
        // Index of the next child to visit, so the walk can resume at this parent after a child's
        // subtree is done.
        size_t next;
    };
    std::vector<std::int32_t> found;
    std::unordered_set<std::int32_t> visited{root};
    std::vector<Frame> stack{{root, 0}};
    // A pid is taken only when its children are used up, which puts it after them: with 11 and 12
    // under root 10, and 13 under 11, the result is 13, 11, 12.
    while (!stack.empty()) {
        const std::int32_t pid = stack.back().pid;
        auto kids = children.find(pid);
        if (kids != children.end() && stack.back().next < kids->second.size()) {
            // The child is copied and the index advanced before the push below, which may move the
            // stack's frames in memory.
            std::int32_t child = kids->second[stack.back().next++];
            if (visited.insert(child).second) stack.push_back({child, 0});
            continue;
        }
        stack.pop_back();
        // A descendant that is not admitted is left out, but its own children have already been
        // judged separately. The root is skipped because plan adds it itself. at cannot throw
        // here: each pid below the root came from a table entry.
        if (pid != root && admit(table.at(pid))) found.push_back(pid);
    }
    return found;
}

std::string resultMessage(const char* signalName, size_t signalled, size_t stopped,
                          const std::vector<std::int32_t>& stillRunning, const std::vector<std::int32_t>& notSignalled) {
    std::string message = std::string("Sent ") + signalName + " to " + std::to_string(signalled) + " process(es); " +
                          std::to_string(stopped) + " exited.";
    if (!stillRunning.empty()) {
        message += " Still running: " + joined(stillRunning) + " \u2014 call again with force=true if needed.";
    }
    if (!notSignalled.empty()) {
        message += " Not signalled: " + joined(notSignalled) +
                   " \u2014 ended while checking (the pid may now be another process).";
    }
    return message;
}

}  // namespace

StopPlan plan(std::int32_t pid, bool includeChildren, std::optional<std::int32_t> byAgent,
              const Classifier& classifier, const VantorStore::Lineage& lineage) {
    const ProcessMap& table = classifier.readings;
    auto found = table.find(pid);
    if (found == table.end()) return {unknownPid(pid), {}};

    // Classifies a reading together with the agent remembered for it in the lineage, if there is
    // one. The requested process and its descendants both go through this, so they are judged
    // alike.
    auto verdict = [&](const ProcessReading& reading) {
        auto remembered = lineage.find(processKey(reading));
        return classifier.classify(reading, remembered == lineage.end() ? std::nullopt
                                                                        : std::optional<std::int32_t>(remembered->second));
    };
    const ProcessReading& reading = found->second;
    Classification own = verdict(reading);
    if (!qualifies(own, byAgent)) {
        std::string message = "Refused to stop " + reading.name + " (pid " + std::to_string(pid) + "): " + refusalText(own);
        return {StopResult{false, std::move(message), {}, {pid}}, {}};
    }

    StopPlan result;
    if (includeChildren) {
        // A descendant that does not qualify is dropped from the targets without refusing the
        // whole request.
        result.targets = qualifyingDescendants(pid, table, [&](const ProcessReading& r) { return qualifies(verdict(r), byAgent); });
    }
    // Added last so that the requested process is signalled after its descendants.
    result.targets.push_back(pid);
    return result;
}

StopResult stop(std::int32_t pid, bool force, bool includeChildren, const std::string& reason,
                std::optional<std::int32_t> byAgent, const VantorConfig& config) {
    return stop(pid, force, includeChildren, reason, byAgent, config, VantorStore::directory());
}

StopResult stop(std::int32_t pid, bool force, bool includeChildren, const std::string& reason,
                std::optional<std::int32_t> byAgent, const VantorConfig& config, const fs::path& storeDirectory) {
    ProcessTable::Source source;
    source.hungFile = storeDirectory / "hung-v2.json";
    ProcessMap table = ProcessTable::read(tableDeadline, source);
    // This test has to come before the table is moved into the classifier; from then on the
    // readings are reached through classifier.readings.
    if (!table.contains(pid)) return unknownPid(pid);

    VantorStore::Lineage lineage = VantorStore::loadLineage(storeDirectory / "lineage.json");
    Classifier classifier(config, std::move(table), static_cast<std::int32_t>(::getpid()), GuestJobs::pids(storeDirectory));
    classifier.catalogue = AppRoots::shared().current();
    StopPlan decided = plan(pid, includeChildren, byAgent, classifier, lineage);
    if (decided.answer) return *decided.answer;
    // Passing the readings plan has just used gives carryOut the start ticks of the very processes
    // that were judged.
    return carryOut(decided.targets, classifier.readings, force, reason, byAgent, storeDirectory / "actions.jsonl");
}

StopResult carryOut(const std::vector<std::int32_t>& targets, const ProcessMap& readings, bool force,
                    const std::string& reason, std::optional<std::int32_t> byAgent, const fs::path& logFile) {
    const int signal = force ? SIGKILL : SIGTERM;
    const char* signalName = force ? "SIGKILL" : "SIGTERM";
    std::vector<std::int32_t> signalled;
    std::vector<std::int32_t> notSignalled;
    for (std::int32_t target : targets) {
        auto reading = readings.find(target);
        // Without a reading there are no start ticks to compare, so the pid is reported and not
        // signalled.
        if (reading == readings.end()) {
            notSignalled.push_back(target);
            continue;
        }
        // The pidfd and the start ticks make sure that a pid reused since the table was
        // read is never signalled.
        switch (ProcessSignals::send(target, reading->second.startTicks, signal)) {
        case ProcessSignals::Outcome::sent: signalled.push_back(target); break;
        case ProcessSignals::Outcome::gone: notSignalled.push_back(target); break;
        case ProcessSignals::Outcome::notPermitted:
        case ProcessSignals::Outcome::failed: break;
        }
    }

    // Starts as every signalled pid and shrinks while the loop below sees them end; what is left
    // at the deadline is reported as still running.
    std::vector<std::int32_t> stillRunning = signalled;
    // The steady clock keeps the wait independent of changes to the system time. The loop ends
    // early once the list is empty.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(force ? 1.0 : 3.0);
    while (!stillRunning.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(waitStep);
        // The start ticks are compared here as well, so a pid taken over by a new process does not
        // keep the wait going. at finds every entry because only targets with a reading were
        // signalled.
        std::erase_if(stillRunning, [&](std::int32_t p) { return !ProcessSignals::alive(p, readings.at(p).startTicks); });
    }

    const std::string actor = byAgent ? "ai" : "owner";
    // Logs each signalled pid after the wait, whether or not it has exited.
    for (std::int32_t target : signalled) {
        const std::string& name = readings.at(target).name;
        VantorStore::appendAction(logFile, {Clock::now(), actor, "stop_ai_process", target, name.empty() ? "?" : name,
                                            std::string(signalName) + "; " + reason});
    }

    StopResult result;
    result.ok = true;
    // The stopped pids are the signalled ones no longer in stillRunning, in the order they were
    // signalled.
    for (std::int32_t target : signalled) {
        if (std::find(stillRunning.begin(), stillRunning.end(), target) == stillRunning.end()) result.stopped.push_back(target);
    }
    // Must be built before the next line moves stillRunning away.
    result.message = resultMessage(signalName, signalled.size(), result.stopped.size(), stillRunning, notSignalled);
    result.stillRunning = std::move(stillRunning);
    return result;
}

}  // namespace AIProcessControl
