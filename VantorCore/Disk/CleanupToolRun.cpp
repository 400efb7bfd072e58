/*
 * Runs one program through Bounded::run with the fixed deadline and turns its result into an error
 * text, or nothing on success. Extra variables are merged into a copy of the environment, so this
 * process's own stays unchanged.
 */
#include "VantorCore/Disk/CleanupToolRun.hpp"

#include "Platform/Bounded.hpp"
#include "VantorCore/Text/Joined.hpp"

extern char** environ;

namespace Cleanup {

namespace {

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        // An inherited entry is left out when extra has its name, so the name does not appear
        // twice once extra is appended.
        if (equals != std::string::npos && extra.count(text.substr(0, equals))) continue;
        entries.push_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

std::optional<std::string> runTool(const std::string& executable, const std::vector<std::string>& arguments,
                                   std::string* output, const std::map<std::string, std::string>& environment) {
    Bounded::Options options;
    if (!environment.empty()) options.environment = environmentWith(environment);
    const Bounded::Result result = Bounded::run(executable, arguments, toolDeadline, options);
    const std::string commandLine = executable + " " + Text::joined(arguments, " ");
    // A timeout or failed start returns before output is written, leaving the caller's string as
    // it was.
    if (result.timedOut) return commandLine + " timed out";
    if (result.pid == 0) return executable + " did not start";
    if (output) *output = result.output;
    if (result.status != 0) return commandLine + " failed (" + std::to_string(result.status) + ")";
    return std::nullopt;
}

}  // namespace Cleanup
