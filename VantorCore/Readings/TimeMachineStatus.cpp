/*
 * Runs the given program's status command under a time limit and searches its text for one line,
 * keeping a definite no apart from an unknown answer.
 */
#include "VantorCore/Readings/TimeMachineStatus.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/ProgramPath.hpp"
#include "Platform/TextFile.hpp"

namespace TimeMachineStatus {

std::optional<bool> parse(std::string_view output) {
    for (std::string_view line : TextFile::lines(output)) {
        const std::string_view trimmed = TextFile::trimmed(line, " \t\r\v\f");
        // substr stops at the end of a shorter line, so blank lines are harmless. "Running = 1;"
        // gives true, "Running = 0;" false.
        if (trimmed.substr(0, 9) == "Running =") return trimmed.find("= 1") != std::string_view::npos;
    }
    return std::nullopt;
}

std::optional<bool> running(const std::string& program) {
    if (program.empty()) return false;
    Bounded::Result result = Bounded::run(program, {"status"}, deadline);
    // Only a timeout or a negative status counts as unknown here; output that came with a positive
    // exit status is still parsed.
    if (result.timedOut || result.status < 0) return std::nullopt;
    return parse(result.output);
}

std::optional<bool> running() { return running(ProgramPath::find("tmutil")); }

}  // namespace TimeMachineStatus
