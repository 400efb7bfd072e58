#include "tavvan/ClaudeRemoteServer.hpp"

#include "Platform/JobShell.hpp"
#include "Platform/Paths.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Connector/RemotePaths.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "TermCore/Gateway/RemoteTerminal.hpp"

#include <algorithm>

using nlohmann::json;

namespace ClaudeRemoteCommandTools {
namespace {

double waitSeconds(std::optional<std::int64_t> asked, double absent) {
    if (!asked) return absent;
    return static_cast<double>(std::clamp<std::int64_t>(*asked, 0, 60));
}

}  // namespace
}  // namespace ClaudeRemoteCommandTools

using namespace ClaudeRemoteCommandTools;

std::string ClaudeRemoteServer::jobText(const Term::RemoteJobs::Snapshot& snapshot) {
    const std::string line =
        snapshot.running
            ? "[job " + snapshot.id + " still running after " + std::to_string(snapshot.seconds) + " s; command_output with job " +
                  snapshot.id + ", from " + std::to_string(snapshot.to) + "]"
            : "[job " + snapshot.id + " ended after " + std::to_string(snapshot.seconds) + " s, exit " +
                  (snapshot.exitCode ? std::to_string(*snapshot.exitCode) : std::string("?")) + "]";
    if (snapshot.text.empty()) return line;
    return snapshot.text + (snapshot.text.back() == '\n' ? "" : "\n") + line;
}

void ClaudeRemoteServer::remember(const std::string& grant, const std::optional<std::string>& job,
                                  const std::optional<std::string>& session) {
    std::lock_guard<std::mutex> held(startedMutex_);
    Started& started = started_[grant];
    if (job) started.jobs.push_back(*job);
    if (session) started.sessions.push_back(*session);
}

void ClaudeRemoteServer::sweep(bool enabled, const std::vector<std::string>& grants) {
    std::unique_lock<std::mutex> sweeping(sweepMutex_, std::try_to_lock);
    if (!sweeping) return;  // the sweep before is still at it
    const auto now = std::chrono::steady_clock::now();
    std::map<std::string, Started> ending;
    {
        std::lock_guard<std::mutex> held(startedMutex_);
        for (auto it = started_.begin(); it != started_.end();) {
            const bool kept = enabled && std::find(grants.begin(), grants.end(), it->first) != grants.end();
            if (kept) {
                ++it;
                continue;
            }
            ending[it->first] = it->second;
            if (it->second.terminated && now - *it->second.terminated >= std::chrono::seconds(5)) {
                it = started_.erase(it);
            } else {
                if (!it->second.terminated) it->second.terminated = now;
                it->second.sessions.clear();
                ++it;
            }
        }
    }
    for (const auto& [grant, started] : ending) {
        const bool force = started.terminated.has_value();
        if (force && now - *started.terminated < std::chrono::seconds(5)) continue;
        for (const std::string& job : started.jobs) {
            try {
                jobs_.stop(job, grant, force);
            } catch (const std::exception&) {
                // ended already
            }
        }
        for (const std::string& session : started.sessions) {
            try {
                Term::RemoteTerminal::close(session, seams_.terminalSocket);
            } catch (const std::exception&) {
                // closed already
            }
        }
    }
}

ClaudeRemoteServer::Outcome ClaudeRemoteServer::commandTool(const std::string& name, const json& arguments,
                                                            const std::string& grant) {
    const std::optional<std::string> job = string("job", arguments);
    try {
        if (name == "run_command") {
            const std::string command = string("command", arguments).value_or("");
            if (command.empty()) return text("Give a command.", true);
            const RemotePaths paths = RemotePaths::forSettings(ClaudeRemote::loadSettings());
            std::string cwd;
            try {
                if (std::optional<std::string> asked = string("cwd", arguments)) cwd = paths.resolve(*asked).path;
                else cwd = paths.folders().empty() ? Paths::home().string() : paths.folders().front();
            } catch (const std::exception& e) {
                return text(e.what(), true);
            }
            std::string run = command;
            if (flag("heavy", arguments).value_or(false)) {
                const std::string label = string("label", arguments).value_or(Text::clipped(command, 60, ""));
                const std::optional<std::string> limit = string("limit", arguments);
                if (limit && !QueueGuardSettings::parseDuration(*limit))
                    return text("limit takes a duration such as 90m, 2h or none.", true, command);
                run = quoted(seams_.toolPath) + " run --label " + quoted("Claude (remote): " + label) +
                      (limit ? " --limit " + quoted(*limit) : std::string()) + " -- " + JobShell::path() + " -lc " +
                      quoted(command);
            }
            const Term::RemoteJobs::Snapshot snapshot = jobs_.start(run, cwd, grant, waitSeconds(integer("wait", arguments), 20));
            remember(grant, snapshot.id, std::nullopt);
            return text(jobText(snapshot), false, command);
        }
        if (name == "command_output") {
            return text(jobText(jobs_.output(job.value_or(""), grant, integer("from", arguments).value_or(0),
                                             waitSeconds(integer("wait", arguments), 0))),
                        false, job.value_or(""));
        }
        if (name == "command_input") {
            jobs_.input(job.value_or(""), grant, string("text", arguments).value_or(""), flag("enter", arguments).value_or(true));
            return text("Sent.", false, job.value_or(""));
        }
        if (name == "command_stop") {
            return text(jobs_.stop(job.value_or(""), grant, flag("force", arguments).value_or(false)), false, job.value_or(""));
        }
        if (name == "command_list") {
            std::string lines;
            for (const std::string& line : jobs_.list(grant)) lines += (lines.empty() ? "" : "\n") + line;
            return text(lines.empty() ? "No jobs." : lines);
        }
    } catch (const std::exception& e) {
        return text(e.what(), true);
    }
    return text("Unknown tool " + name + ".", true);
}
