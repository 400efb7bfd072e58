/*
 * Reads the build number out of a host's version text and decides from it and the session count
 * whether the host stays, is stopped, or has its sessions captured first.
 */
#include "TermCore/Host/TermHostRefresh.hpp"

#include <charconv>

namespace Term::TermHostRefresh {

namespace {

// The first build that saves its own sessions when it is stopped.
constexpr std::int64_t firstSavingBuild = 49;

}  // namespace

std::optional<std::int64_t> buildNumber(std::string_view version) {
    std::size_t open = version.find('(');
    std::size_t close = version.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view digits = version.substr(open + 1, close - open - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits beyond the 64-bit range give an error here and so no number; "2.1 (49)" gives 49.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool isRecentHost(const std::optional<std::string>& version) {
    if (!version) return false;
    std::optional<std::int64_t> build = buildNumber(*version);
    return build && *build >= firstSavingBuild;
}

Plan plan(const std::optional<std::string>& running, const std::string& current, std::size_t sessions) {
    if (!running) return sessions > 0 ? Plan::captureThenRestart : Plan::restart;
    if (*running == current) return Plan::none;
    if (sessions == 0) return Plan::restart;
    // With 3 sessions and a differing current version, "1.0 (49)" is restarted directly, while
    // "1.0 (48)" or a text without a readable build is captured first.
    return isRecentHost(running) ? Plan::restart : Plan::captureThenRestart;
}

}  // namespace Term::TermHostRefresh
