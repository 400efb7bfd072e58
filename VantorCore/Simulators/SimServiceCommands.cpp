#include "VantorCore/Simulators/SimService.hpp"

#include "VantorCore/Text/WordBoundary.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace SimService {

// The forms of stopping the service, told by hand so that a command line of any length
// costs a few passes over it, never a search that starts over at every word: the same
// as the expression
//   (?:^|[;&|\n(])\s*(?:sudo\s+)?(?:/usr/bin/)?(killall|pkill)\b[^;&|\n]*CoreSimulator
//   |\blaunchctl\b[^;&|\n]*\b(kickstart|stop|bootout|kill|remove)\b[^;&|\n]*CoreSimulator
//   |\bkill\b[^;&|\n]*\$\([^)]*CoreSimulator
//   |(?:^|[;&|\n(])\s*(?:xcrun\s+)?simctl\s+shutdown\s+all\b
namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::string_view service = "CoreSimulator";

bool separator(char c) { return c == ';' || c == '&' || c == '|' || c == '\n'; }

// The starts of `word` in `text`, in order; with `whole`, only where it stands as a word.
std::vector<std::size_t> starts(std::string_view text, std::string_view word, bool whole) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(word); at != none; at = text.find(word, at + 1)) {
        if (!whole || (Text::isWordBoundary(text, at) && Text::isWordBoundary(text, at + word.size())))
            found.push_back(at);
    }
    return found;
}

// The first of the sorted `positions` at or after `at`; none when there is none.
std::size_t firstFrom(const std::vector<std::size_t>& positions, std::size_t at) {
    const auto found = std::lower_bound(positions.begin(), positions.end(), at);
    return found == positions.end() ? none : *found;
}

class Command {
public:
    explicit Command(std::string_view text)
        : text_(text), services_(starts(text, service, false)) {
        for (std::size_t at = 0; at < text.size(); ++at)
            if (separator(text[at])) separators_.push_back(at);
    }

    bool killsService() const {
        if (services_.empty()) return startsAnywhere([this](std::size_t at) { return shutsDownAll(at); });
        return startsAnywhere([this](std::size_t at) { return killsByName(at) || shutsDownAll(at); }) ||
               stopsThroughLaunchctl() || killsASubstitutedPid();
    }

private:
    // Where the part of the command that `at` is in ends: its next separator, or the end.
    std::size_t partEnd(std::size_t at) const {
        const std::size_t next = firstFrom(separators_, at);
        return next == none ? text_.size() : next;
    }

    // The service is named between `at` and the end of its part.
    bool namesServiceFrom(std::size_t at) const {
        const std::size_t next = firstFrom(services_, at);
        return next != none && next < partEnd(at);
    }

    bool startsWith(std::size_t at, std::string_view word) const {
        return at <= text_.size() && text_.substr(at).starts_with(word);
    }

    // `at` past `word` and the white space after it; none when either is missing.
    std::size_t pastWordAndSpace(std::size_t at, std::string_view word) const {
        if (!startsWith(at, word) || Text::whiteSpaceAt(text_, at + word.size()) == 0) return none;
        return Text::skipWhiteSpace(text_, at + word.size());
    }

    // `test` at the start of the command and after every separator or opening
    // parenthesis, white space skipped. Starts in one run of white space lead to the
    // same place, which is tested once.
    template <class Test> bool startsAnywhere(Test test) const {
        std::size_t reached = none;
        for (std::size_t at = 0; at <= text_.size(); ++at) {
            if (at > 0 && !separator(text_[at - 1]) && text_[at - 1] != '(') continue;
            if (reached != none && at <= reached) continue;
            reached = Text::skipWhiteSpace(text_, at);
            if (test(reached)) return true;
        }
        return false;
    }

    // killall or pkill (after sudo, from /usr/bin/) of the service.
    bool killsByName(std::size_t at) const {
        if (const std::size_t past = pastWordAndSpace(at, "sudo"); past != none) at = past;
        if (startsWith(at, "/usr/bin/")) at += 9;
        for (std::string_view tool : {std::string_view("killall"), std::string_view("pkill")}) {
            if (startsWith(at, tool) && Text::isWordBoundary(text_, at + tool.size()))
                return namesServiceFrom(at + tool.size());
        }
        return false;
    }

    // simctl shutdown all (through xcrun).
    bool shutsDownAll(std::size_t at) const {
        if (const std::size_t past = pastWordAndSpace(at, "xcrun"); past != none) at = past;
        at = pastWordAndSpace(at, "simctl");
        if (at != none) at = pastWordAndSpace(at, "shutdown");
        return at != none && startsWith(at, "all") && Text::isWordBoundary(text_, at + 3);
    }

    // launchctl, then one of its stopping verbs, then the service, in one part. The
    // first launchctl of a part and the first verb after it leave the most room.
    bool stopsThroughLaunchctl() const {
        std::vector<std::pair<std::size_t, std::size_t>> verbs;  // start, end
        for (std::string_view verb : {"kickstart", "stop", "bootout", "kill", "remove"})
            for (std::size_t at : starts(text_, verb, true)) verbs.emplace_back(at, at + verb.size());
        std::sort(verbs.begin(), verbs.end());
        std::size_t checkedPart = none;
        for (std::size_t at : starts(text_, "launchctl", true)) {
            const std::size_t end = partEnd(at);
            if (end == checkedPart) continue;
            checkedPart = end;
            const auto verb = std::lower_bound(verbs.begin(), verbs.end(), std::make_pair(at + 9, std::size_t{0}));
            if (verb != verbs.end() && verb->first < end && namesServiceFrom(verb->second)) return true;
        }
        return false;
    }

    // kill, then in the same part a command substitution that names the service before
    // its closing parenthesis.
    bool killsASubstitutedPid() const {
        const std::vector<std::size_t> substitutions = starts(text_, "$(", false);
        std::vector<std::size_t> closings;
        for (std::size_t at = 0; at < text_.size(); ++at)
            if (text_[at] == ')') closings.push_back(at);
        std::size_t checkedPart = none;
        for (std::size_t at : starts(text_, "kill", true)) {
            const std::size_t end = partEnd(at);
            if (end == checkedPart) continue;
            checkedPart = end;
            for (auto open = std::lower_bound(substitutions.begin(), substitutions.end(), at + 4);
                 open != substitutions.end() && *open < end; ++open) {
                const std::size_t named = firstFrom(services_, *open + 2);
                if (named != none && named < firstFrom(closings, *open + 2)) return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::vector<std::size_t> services_;
    std::vector<std::size_t> separators_;
};

}  // namespace

bool killsService(std::string_view command) {
    // Every form names the service or simctl.
    if (command.find(service) == none && command.find("simctl") == none) return false;
    return Command(command).killsService();
}

}  // namespace SimService
