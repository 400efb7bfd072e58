#pragma once
// What the hook's tests share: a data directory with a status.json of a chosen load,
// hook-state.json written and read as text, runs of the built hook with a given standard
// input, and the advice line the hook is expected to print, spelled out in full.

#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "tavvan/FedTavvan.hpp"
#include "tavvan/ToolStore.hpp"

#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tavvantest {

// The fixed part of every piece of advice, as an agent reads it.
inline const std::string heavyWorkAdvice =
    " Heavy work (builds, tests, simulators, downloads): run it as `tavvan run --label \"what\" -- <command>`; it "
    "waits its turn in the one queue of all AI sessions and starts by itself: no polling, no retries.";

// `text` as a JSON string's content: quotes and backslashes escaped (the texts here hold
// no control characters).
inline std::string jsonEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

inline std::string adviceOutput(const std::string& context, const std::string& event) {
    return R"({"hookSpecificOutput":{"additionalContext":")" + jsonEscaped(context) + R"(","hookEventName":")" +
           event + "\"}}\n";
}

inline std::string refusalOutput(const std::string& reason) {
    return R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny",)"
           R"("permissionDecisionReason":")" +
           jsonEscaped(reason) + "\"}}\n";
}

// A hook input object with the given members; absent ones are left out.
inline std::string hookInput(const std::string& event, const std::string& tool, const std::string& command,
                             const std::string& session = "s1") {
    std::string text = "{\"session_id\":\"" + session + "\"";
    if (!event.empty()) text += ",\"hook_event_name\":\"" + event + "\"";
    if (!tool.empty()) text += ",\"tool_name\":\"" + tool + "\"";
    if (!command.empty()) text += ",\"tool_input\":{\"command\":\"" + jsonEscaped(command) + "\"}";
    return text + "}";
}

// Sets a whole-number setting of the shared user defaults, or removes it (none).
inline void setSharedDefault(std::string_view key, std::optional<std::int64_t> value) {
    auto defaults = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(defaults);
    if (value) {
        defaults->set(key, *value);
    } else {
        defaults->remove(key);
    }
}

class HookStore : public ToolStore {
public:
    // A status.json of now at `level`, with `reasons`.
    void status(LoadLevel level, std::vector<std::string> reasons = {}) const {
        VantorSnapshot snapshot;
        snapshot.metrics.timestamp = Clock::now();
        snapshot.metrics.cpu.logicalCores = 8;
        snapshot.assessment.level = level;
        snapshot.assessment.reasons = std::move(reasons);
        snapshot.assessment.recommendedParallelJobs = 2;
        snapshot.assessment.admissionSlots = 2;
        VantorStore::saveStatus(snapshot, statusFile());
    }

    // The advice text the hook builds from the stored status, up to the queue's part.
    std::string leadingAdvice() const {
        const std::optional<VantorSnapshot> stored = VantorStore::cachedStatus(1e9, statusFile(), Clock::now());
        if (!stored) return "(no status)";
        std::string text = "[Tavrin Kelvane] " + Compact::line(*stored);
        if (!stored->assessment.reasons.empty()) {
            text += " Why: ";
            for (std::size_t i = 0; i < stored->assessment.reasons.size(); ++i)
                text += (i ? "; " : "") + stored->assessment.reasons[i];
            text += ".";
        }
        return text + heavyWorkAdvice;
    }

    std::filesystem::path statusFile() const { return dir() / "status.json"; }
    std::filesystem::path stateFile() const { return dir() / "hook-state.json"; }

    void writeState(const std::string& text) const { ASSERT_TRUE(Files::writeAtomically(stateFile(), text)); }
    std::optional<std::string> state() const { return Files::read(stateFile()); }

    Ran hook(const std::string& input) const { return runTavvanFed({"hook"}, Feed{input}, env()); }

    // The hook under a stand-in agent named "claude" that writes its pid to agentPidFile()
    // and, when `queueTemplate` is given, stores it as queue.json with AGENT_PID replaced
    // by that pid, before it runs the hook.
    Ran hookUnderAgent(const std::string& input, const std::string& queueTemplate = {}) const {
        const std::filesystem::path folder = dir().parent_path() / "hook-agent";
        std::filesystem::create_directories(folder);
        const std::filesystem::path templateFile = folder / "queue-template.json";
        std::ofstream(templateFile) << queueTemplate;
        const std::filesystem::path agent = folder / "claude";
        std::ofstream(agent) << "#!/bin/sh\necho $$ > '" << agentPidFile().string() << "'\n"
                             << "if [ -s '" << templateFile.string() << "' ]; then sed \"s/AGENT_PID/$$/g\" '"
                             << templateFile.string() << "' > '" << (dir() / "queue.json").string() << "'; fi\n"
                             << "\"$@\"\n";
        ::chmod(agent.c_str(), 0755);
        return runTavvanFed({TAVVAN_BINARY, "hook"}, Feed{input}, env(), agent.string());
    }
    std::filesystem::path agentPidFile() const { return dir().parent_path() / "agent.pid"; }
    int agentPid() const { return std::stoi(Files::read(agentPidFile()).value_or("0")); }
};

}  // namespace tavvantest
