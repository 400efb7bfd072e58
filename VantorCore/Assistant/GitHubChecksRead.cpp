/*
 * Runs the `gh` command once to ask GitHub for open pull requests and turns the outcome into a
 * Reading. find gives the program's path, or none, in the form read takes. A run that fails goes
 * through failure, which boils the program's error output down to one short text; a good run goes
 * to parse.
 */
#include "VantorCore/Assistant/GitHubChecks.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <cstdlib>

namespace GitHubChecks {

namespace {

// The signed-in user's open pull requests, newest first, each with its newest commit's
// combined check state.
const char* const query =
    "query=query { viewer { pullRequests(states: OPEN, first: 30, orderBy: {field: UPDATED_AT, direction: DESC}) { "
    "nodes { number title url isDraft repository { nameWithOwner } commits(last: 1) { nodes { commit { "
    "statusCheckRollup { state } } } } } } } }";

constexpr std::size_t longestError = 120;

// The length of the line break at the start of `text`, 0 when there is none: LF, VT, FF,
// CR, NEL, LS or PS.
std::size_t lineBreakAt(std::string_view text) {
    // Where char is signed, a byte such as 0xC2 is negative and would never equal the constants
    // below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty()) return 0;
    if (byte(0) >= 0x0A && byte(0) <= 0x0D) return 1;
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) == 0x85) return 2;
    if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) return 3;
    return 0;
}

std::optional<std::string> firstLine(std::string_view text) {
    std::size_t start = 0;
    // The end of the text counts as a break of width 1, so a last line without one is still found.
    // Empty lines are skipped: for "\n\nabc" start moves to 2, and at 5 the result is "abc".
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t width = at < text.size() ? lineBreakAt(text.substr(at)) : 1;
        if (width == 0) {
            ++at;
            continue;
        }
        if (at > start) return std::string(text.substr(start, at - start));
        at += width;
        start = at;
    }
    return std::nullopt;
}

std::string failure(const std::string& errors) {
    // Tested before the first line is taken, since the telling words may stand on a later line.
    for (const char* signedOut : {"gh auth login", "authentication", "HTTP 401"})
        if (errors.find(signedOut) != std::string::npos) return "signed-out";
    if (std::optional<std::string> line = firstLine(errors)) return Text::shortened(*line, longestError, "");
    return "gh failed";
}

Reading failed(Date now, std::string error) { return Reading{{}, now, std::move(error)}; }

}  // namespace

std::optional<std::string> find() {
    std::string folders = "/opt/homebrew/bin:/usr/local/bin:" + Paths::home().string() + "/.local/bin";
    // An unset or empty PATH adds nothing, not even the ":".
    if (const char* path = std::getenv("PATH"); path && *path) folders += std::string(":") + path;
    std::string found = ProgramPath::find("gh", folders.c_str());
    if (found.empty()) return std::nullopt;
    return found;
}

Reading read(Date now, const std::optional<std::string>& gh, double timeout) {
    if (!gh) return failed(now, "no-gh");
    const Bounded::Result ran = Bounded::run(*gh, {"api", "graphql", "-f", query}, timeout);
    // Comes before the status test, so a run out of time is reported as such whatever its status.
    if (ran.timedOut) return failed(now, "timeout");
    if (ran.status != 0) return failed(now, failure(Utf8::repaired(ran.errors)));
    std::optional<std::vector<PullRequestCheck>> checks = parse(ran.output);
    if (!checks) return failed(now, "unexpected answer");
    return Reading{std::move(*checks), now, std::nullopt};
}

}  // namespace GitHubChecks
