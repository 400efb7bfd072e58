/*
 * Runs one program under a deadline chosen by the caller and turns its result into an error text,
 * or nothing on success. Extra variables replace inherited ones in a copied list, and this
 * process's own environment stays unchanged.
 */
#include "VantorCore/Disk/CleanupToolRunner.hpp"

#include "Platform/Bounded.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <cstring>

extern char** environ;

namespace Cleanup {

namespace {

std::vector<std::string> withAdded(const std::map<std::string, std::string>& added) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        // An entry without an equals sign is compared by its whole text.
        const std::string name = equals ? std::string(*entry, static_cast<std::size_t>(equals - *entry)) : std::string(*entry);
        if (!added.contains(name)) entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : added) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

std::optional<std::string> runTool(const std::string& executable, const std::vector<std::string>& arguments,
                                   std::string* output, const std::map<std::string, std::string>& environment,
                                   double deadline) {
    Bounded::Options options;
    if (!environment.empty()) options.environment = withAdded(environment);
    // Past the deadline a tool gets half a second to end on request before it is killed.
    options.terminateGraceSeconds = 0.5;
    const Bounded::Result run = Bounded::run(executable, arguments, deadline, options);
    if (run.pid == 0) return executable + " did not start";
    const std::string called = executable + " " + Text::joined(arguments, " ");
    // A tool that ends when asked, within the grace time, counts as timed out too, even if its
    // exit status is 0.
    if (run.timedOut || run.askedToEnd) return called + " timed out";
    // Filled before the status is checked, so a caller also gets what a failing tool printed.
    if (output) *output = run.output;
    if (run.status != 0) return called + " failed (" + std::to_string(run.status) + ")";
    return std::nullopt;
}

}  // namespace Cleanup
