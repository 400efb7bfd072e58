/*
 * Finds a Homebrew executable, asks it what a cleanup would remove, and runs that cleanup on
 * request. The preview path goes from brewPath through a dry run to parseBrewDryRun, which turns
 * the printed lines into paths and a size. Removal looks brew up again and lets it work out its
 * own list, so the previewed paths are not passed on.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Disk/CleanupToolRunner.hpp"
#include "VantorCore/Text/Pattern.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Cleanup {

namespace {

constexpr std::string_view listedPrefix = "Would remove: ";

// Nobody but this user and root owns it, and nobody else can change it.
bool ownedSafely(const struct stat& st) {
    // Mode 0755 passes; 0775 fails because of the group write bit.
    return (st.st_uid == ::getuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Links are resolved first, so the checks apply to the file that would really run and not to a
// link in a bin folder. The containing folder is checked too, since whoever can write there can
// replace the file.
bool trustedProgram(const std::string& candidate) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(candidate, error);
    if (error) return false;
    struct stat file {};
    struct stat folder {};
    if (::stat(real.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || ::access(real.c_str(), X_OK) != 0) return false;
    if (::stat(real.parent_path().c_str(), &folder) != 0) return false;
    return ownedSafely(file) && ownedSafely(folder);
}

// Reads the first "approximately" figure: "approximately 1.5GB" becomes "1.5GB", then 1.5 times
// 1e9, which is 1500000000. Units are decimal, a bare "B" multiplies by 1, and output without a
// figure gives 0.
std::int64_t estimatedBytes(std::string_view output) {
    static const Text::Pattern size(R"(approximately ([\d.]+)([KMGT]?B))");
    const auto matches = size.matches(output);
    if (matches.empty()) return 0;
    std::string text = matches.front().text;
    for (std::size_t at; (at = text.find("approximately ")) != std::string::npos;) text.erase(at, 14);
    const std::size_t digits = text.find_first_not_of("0123456789.");
    const std::string number = text.substr(0, digits);
    char* end = nullptr;
    double value = number.empty() ? 0 : std::strtod(number.c_str(), &end);
    // A number that does not parse to its end, such as "1.2.3", counts as 0.
    if (number.empty() || end != number.c_str() + number.size()) value = 0;
    const auto endsIn = [&](std::string_view unit) {
        return text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0;
    };
    const double multiplier = endsIn("TB") ? 1e12 : endsIn("GB") ? 1e9 : endsIn("MB") ? 1e6 : endsIn("KB") ? 1e3 : 1;
    const double bytes = std::trunc(value * multiplier);
    // Converting a double beyond the 64-bit range is undefined, so the value is capped just below
    // that limit.
    if (bytes >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

}  // namespace

std::vector<std::string> brewCandidates() {
    return {"/opt/homebrew/bin/brew", "/usr/local/bin/brew", "/home/linuxbrew/.linuxbrew/bin/brew",
            expandHome("~/.linuxbrew/bin/brew")};
}

// Order decides: the first candidate that passes is used even if later ones would too.
std::optional<std::string> brewPath(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates)
        if (trustedProgram(candidate)) return candidate;
    return std::nullopt;
}

std::optional<std::string> brewPath() { return brewPath(brewCandidates()); }

std::optional<BrewDryRun> parseBrewDryRun(std::string_view raw) {
    const std::string output = Utf8::repaired(raw);
    BrewDryRun run;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string_view line = std::string_view(output).substr(start, end - start);
        start = end + 1;
        // Other lines of brew's output are skipped here, though estimatedBytes still searches the
        // whole text for the size.
        if (line.rfind(listedPrefix, 0) != 0) continue;
        std::string_view rest = line.substr(listedPrefix.size());
        std::string_view path = rest;
        std::size_t from = 0;
        // The path ends before the first " ("; when that begins the rest, the first
        // non-empty piece after it counts.
        while (from <= rest.size()) {
            std::size_t cut = rest.find(" (", from);
            if (cut == std::string_view::npos) cut = rest.size();
            if (cut > from) {
                path = rest.substr(from, cut - from);
                break;
            }
            // Steps past the two characters of " (", so "/a/b (3 files)" gives "/a/b" on the first
            // pass and only a leading " (" needs another.
            from = cut + 2;
        }
        run.paths.emplace_back(path);
    }
    if (run.paths.empty()) return std::nullopt;
    run.bytes = estimatedBytes(output);
    return run;
}

std::optional<BrewDryRun> homebrewDryRun() {
    const auto brew = brewPath();
    if (!brew) return std::nullopt;
    std::string output;
    // runTool returns an error text on failure, so a value here means the output must not be
    // parsed. The -n flag makes brew list without removing.
    if (runTool(*brew, {"cleanup", "--prune=all", "-n"}, &output,
                {{"HOMEBREW_NO_AUTO_UPDATE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}}))
        return std::nullopt;
    return parseBrewDryRun(output);
}

std::vector<std::string> removeHomebrewOld() {
    const auto brew = brewPath();
    if (!brew) return {"brew not found"};
    // Uses the same --prune=all as the dry run, so both cover the same kinds of leftovers.
    if (auto error = runTool(*brew, {"cleanup", "--prune=all"}, nullptr, {{"HOMEBREW_NO_AUTO_UPDATE", "1"}}))
        return {*error};
    return {};
}

}  // namespace Cleanup
