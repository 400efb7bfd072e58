#pragma once
// The owner's own open pull requests, read through GitHub's command-line client `gh`, each
// classified by the checks on its newest commit, so failed and running checks can be
// pointed out. No state; any thread. Nothing in this build takes readings yet.

#include "Platform/Clock.hpp"
#include "VantorCore/Assistant/PullRequestCheck.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GitHubChecks {

struct Reading {
    std::vector<PullRequestCheck> checks;  // in the answer's order; empty whenever `error` is set
    std::optional<Date> at;
    // "no-gh", "timeout", "signed-out", "gh failed", "unexpected answer", or the first line
    // of gh's error text (at most 120 characters).
    std::optional<std::string> error;
    bool operator==(const Reading&) const = default;
};

// How long gh may take.
inline constexpr double timeoutSeconds = 15;

// The `gh` program: the folders it is usually installed to, then PATH; none when absent.
std::optional<std::string> find();

// Runs `gh api graphql` for at most 15 s and reads its answer; never throws.
Reading read(Date now, const std::optional<std::string>& gh, double timeout = timeoutSeconds);

// The pull requests of a GraphQL answer, or none when it has another shape. Nodes lacking
// a field, or whose url is not on GitHub's site, are dropped.
std::optional<std::vector<PullRequestCheck>> parse(std::string_view answer);

// The failed ones in order, then the running ones in order.
std::vector<PullRequestCheck> attention(const std::vector<PullRequestCheck>& checks);

}  // namespace GitHubChecks
