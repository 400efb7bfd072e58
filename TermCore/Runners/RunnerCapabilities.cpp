#include "TermCore/Runners/RunnerCapabilities.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/JobShell.hpp"
#include "Platform/ProgramPath.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace RunnerCapabilities {

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

std::optional<std::string> run(const std::string& executable, const std::vector<std::string>& arguments, double seconds) {
    if (executable.empty()) return std::nullopt;
    Bounded::Result r = Bounded::run(executable, arguments, seconds);
    if (r.timedOut || r.status < 0) return std::nullopt;
    return r.output;
}

}  // namespace

std::vector<std::string> fromOutputs(const std::optional<std::string>& commands, const std::optional<std::string>& developerFolder,
                                     const std::optional<std::string>& runtimes) {
    std::vector<std::string> caps;
    if (commands) {
        std::vector<std::string> names;
        for (const std::string& line : lines(*commands)) names.push_back(std::filesystem::path(line).filename().string());
        for (const char* word : {"swift", "node", "python3"})
            if (std::find(names.begin(), names.end(), word) != names.end()) caps.emplace_back(word);
    }
    if (developerFolder && developerFolder->find(".app/") != std::string::npos) {
        caps.emplace_back("xcode");
        if (runtimes) {
            std::vector<std::string> found = lines(*runtimes);
            if (std::any_of(found.begin(), found.end(), [](const std::string& l) { return l.starts_with("iOS "); }))
                caps.emplace_back("simulator");
        }
    }
    return caps;
}

std::vector<std::string> probe() {
    // One name to each `command -v`: dash answers for the first of several names only.
    std::optional<std::string> commands =
        run(JobShell::path(), {"-lc", "for name in swift node python3; do command -v \"$name\"; done"}, 10);
    std::optional<std::string> developer = run(ProgramPath::find("xcode-select"), {"-p"}, 10);
    std::optional<std::string> runtimes;
    if (developer && developer->find(".app/") != std::string::npos)
        runtimes = run(ProgramPath::find("xcrun"), {"simctl", "list", "runtimes"}, 20);
    return fromOutputs(commands, developer, runtimes);
}

}  // namespace RunnerCapabilities
