#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Quota/ToolLookup.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <csignal>

extern char** environ;

namespace AIQuotaReader {

namespace {

// This process's environment with PATH replaced and every ANTHROPIC_ variable left out,
// so a tool answers for the owner's subscription and not for a key an agent runs with.
std::vector<std::string> toolEnvironment(const std::string& searchPath) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("ANTHROPIC_") || text.starts_with("PATH=")) continue;
        entries.emplace_back(text);
    }
    entries.push_back("PATH=" + searchPath);
    return entries;
}

}  // namespace

std::optional<std::string> findTool(const std::string& name) {
    std::string found = ToolLookup::find(name);
    if (found.empty()) return std::nullopt;
    return found;
}

std::optional<RunOutput> runTool(const std::string& path, const std::vector<std::string>& arguments,
                                 double timeoutSeconds) {
    return runTool(path, arguments, timeoutSeconds, runFolder(VantorStore::directory()), Paths::home());
}

std::optional<RunOutput> runTool(const std::string& path, const std::vector<std::string>& arguments,
                                 double timeoutSeconds, const fs::path& workingFolder, const fs::path& home) {
    Files::createDirectories(workingFolder, 0700);
    Bounded::Options options;
    options.environment = toolEnvironment(ToolLookup::searchPathFor(path, home));
    options.workingFolder = workingFolder.string();
    Bounded::Result ran = Bounded::run(path, arguments, timeoutSeconds, options);
    // The tool leads its own process group: whatever it left running (a helper still
    // holding its output, say) goes with it.
    if (ran.pid > 0) ::kill(-ran.pid, SIGKILL);
    if (ran.timedOut || ran.pid <= 0) return std::nullopt;
    return RunOutput{ran.status, std::move(ran.output)};
}

}  // namespace AIQuotaReader
