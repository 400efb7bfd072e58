// The per-process, per-app and long-CPU entries of the status answer.

#include "VantorCore/Compact/CompactStatus.hpp"

#include "VantorCore/Text/CommandLineSecrets.hpp"
#include "VantorCore/Text/Graphemes.hpp"

namespace Compact {

namespace {

// The longest command line shown, in user-perceived characters.
constexpr std::size_t commandLimit = 160;

// Orphaned is tested first, so it wins even when the agent matches. With agent 700 and asker 700
// the text is "yours"; with either one unknown it is "other", never "yours" by accident.
std::string sessionText(bool orphaned, std::optional<std::int32_t> agent, std::optional<std::int32_t> me) {
    if (orphaned) return "orphaned";
    if (agent && me && *agent == *me) return "yours";
    return "other";
}

}  // namespace

// Optional facts are left out, not written as null. Without an agent pid there is no session
// either, even for an orphaned process.
Table process(const ProcessSample& sample, std::optional<std::int32_t> me) {
    Table t{
        {"pid", sample.pid},
        {"name", sample.name},
        {"cpu_percent", decimal(sample.cpuPercent)},
        {"memory_mb", wholeMiB(sample.memoryBytes)},
        {"category", rawValue(sample.category)},
        {"killable_by_ai", sample.killable(me)},
    };
    if (sample.appName) t["app"] = *sample.appName;
    if (sample.agentPid) {
        t["agent_pid"] = *sample.agentPid;
        t["session"] = sessionText(sample.orphaned, sample.agentPid, me);
    }
    if (!sample.arguments.empty()) {
        // Secrets are removed before the text is shortened. The other way round, the cut could
        // split a secret so that its remaining part is no longer recognised and gets shown.
        t["command"] = Text::shortened(Text::withoutSecrets(sample.arguments), commandLimit, "…");
    }
    return t;
}

Table app(const AppGroup& group) {
    Table t{
        {"name", group.name},
        {"cpu_percent", decimal(group.cpuPercent)},
        {"memory_mb", wholeMiB(group.memoryBytes)},
        {"processes", group.processCount},
        {"main_pid", group.mainPid},
        {"category", rawValue(group.category)},
    };
    if (group.bundleID) t["bundle_id"] = *group.bundleID;
    return t;
}

// Here the category decides whether a session is given, not the agent pid as in process(). An AI
// task with no known agent therefore still reads "other", or "orphaned" when it is marked so.
Table longCPU(const LongCPUProcess& entry, std::optional<std::int32_t> me) {
    Table t{
        {"pid", entry.pid},
        {"name", entry.name},
        {"category", rawValue(entry.category)},
        {"average_cpu_percent", decimal(entry.averageCPU)},
        {"minutes", entry.minutes},
    };
    if (entry.appName) t["app"] = *entry.appName;
    if (entry.category == ProcessCategory::aiTask) t["session"] = sessionText(entry.orphaned, entry.agentPid, me);
    return t;
}

}  // namespace Compact
