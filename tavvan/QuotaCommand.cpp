// `tavvan quota`: what is left of the AI subscriptions, per provider and window, as text
// lines or one JSON array. Readings come from the quota reader: fresh ones at most every
// five minutes, or only the stored ones with --cached.

#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Quota/WeekdayTime.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>
#include <cmath>

namespace tavvan {

namespace {

constexpr double freshFor = 300;
constexpr std::size_t labelWidth = 30;

bool requested(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The providers the command line names, in its order; all of them when it names none.
std::vector<std::string> requestedIDs(const CommandLine& line) {
    // Words 0 and 1 are the program and the subcommand. Anything that isn't a known provider,
    // flags included, is passed over, so a line holding just a misspelt name asks for all
    // providers.
    const std::vector<std::string>& arguments = line.arguments();
    std::vector<std::string> ids;
    for (std::size_t index = 2; index < arguments.size(); ++index)
        if (requested(AIQuota::knownProviders(), arguments[index])) ids.push_back(arguments[index]);
    return ids.empty() ? AIQuota::knownProviders() : ids;
}

// Whole minutes, cut toward zero: 119 s gives 1, and a reading stamped 30 s ahead of `now` gives 0
// rather than -1.
long long minutesSince(Date readAt, Date now) {
    return static_cast<long long>(std::trunc(Clock::secondsBetween(readAt, now) / 60));
}

// A known state writes remaining_percent and one awaiting a new reading writes needs_refresh; an
// unknown state writes neither, so a reader of the JSON must allow for both being absent.
Compact::Value windowObject(const AIQuota::Provider& provider, const AIQuota::Window& window, Date now) {
    Compact::Table object{{"window", window.kind == AIQuota::Window::Kind::fiveHour ? "5h" : "week"}};
    if (window.scope) object["scope"] = *window.scope;
    const AIQuota::WindowState state = provider.state(window, now);
    if (state.kind == AIQuota::WindowState::Kind::known) object["remaining_percent"] = state.remaining;
    if (state.kind == AIQuota::WindowState::Kind::needsRefresh) object["needs_refresh"] = true;
    if (window.resets) object["resets"] = Compact::truncated(Clock::secondsSince1970(*window.resets));
    return object;
}

// A provider never read has neither "read" nor "age_minutes". "error" is independent of them: a
// failed try can stand beside the time of an earlier reading.
Compact::Value providerObject(const AIQuota::Provider& provider, Date now) {
    Compact::List windows;
    for (const AIQuota::Window& window : provider.windows) windows.push_back(windowObject(provider, window, now));
    Compact::Table object{{"provider", provider.id}, {"windows", std::move(windows)}};
    if (provider.readAt) {
        object["read"] = Compact::truncated(Clock::secondsSince1970(*provider.readAt));
        object["age_minutes"] = minutesSince(*provider.readAt, now);
    }
    if (provider.error) object["error"] = *provider.error;
    return object;
}

std::string stateText(const AIQuota::WindowState& state) {
    switch (state.kind) {
    case AIQuota::WindowState::Kind::known: return std::to_string(state.remaining) + "% left";
    case AIQuota::WindowState::Kind::needsRefresh: return "reset since, not read again";
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    case AIQuota::WindowState::Kind::unknown: break;
    }
    return "unknown";
}

// Prints a header line, then one indented line per window; a provider without windows gets the
// header alone.
void printProvider(const AIQuota::Provider& provider, Date now, const WeekdayTime& weekdayTime) {
    std::string header = provider.name() + ": ";
    header += provider.readAt ? "read " + std::to_string(minutesSince(*provider.readAt, now)) + " min ago" : "never read";
    if (provider.error) header += " · last try failed: " + *provider.error;
    printLine(header);
    for (const AIQuota::Window& window : provider.windows) {
        std::string label = window.kind == AIQuota::Window::Kind::fiveHour ? "5 h" : "week";
        // The scope tells apart windows of the same kind, which would otherwise carry equal
        // labels.
        if (window.scope) label += " (" + *window.scope + ")";
        std::string text = "  " + Text::fitted(label, labelWidth) + " " + stateText(provider.state(window, now));
        if (window.resets) text += " · resets " + weekdayTime(*window.resets);
        printLine(text);
    }
}

}  // namespace

int quotaCommand(const CommandLine& line) {
    const std::vector<std::string> ids = requestedIDs(line);
    // The stored reading is loaded without regard to `ids`; just the refresh is told which
    // providers are wanted.
    const AIQuota quota = line.hasFlag("--cached")
                              ? AIQuotaReader::load()
                              : AIQuotaReader::refreshIfStale(freshFor, ids, AIQuotaReader::Sources::live());
    std::vector<AIQuota::Provider> kept;
    // Narrows either reading to the wanted providers. The output follows the order of the reading,
    // not of the command line, and a provider named twice still appears once.
    std::copy_if(quota.providers.begin(), quota.providers.end(), std::back_inserter(kept),
                 [&](const AIQuota::Provider& provider) { return requested(ids, provider.id); });
    // Taken after the refresh, which may take time, and used for all providers, so ages and window
    // states in one output refer to the same moment.
    const Date now = Clock::now();

    // Handled before the empty test: with nothing read, a JSON caller gets an empty array, not the
    // sentence below.
    if (line.hasFlag("--json")) {
        Compact::List list;
        for (const AIQuota::Provider& provider : kept) list.push_back(providerObject(provider, now));
        printExact(Compact::json(list, true));
        return 0;
    }
    // Having no reading is not a failure: the exit code is 0 here as on the other paths.
    if (kept.empty()) {
        printLine("No reading yet: none of claude, agy or Codex's session files was found.");
        return 0;
    }
    // Built once and shared by all the providers' lines.
    const WeekdayTime weekdayTime;
    for (const AIQuota::Provider& provider : kept) printProvider(provider, now, weekdayTime);
    return 0;
}

}  // namespace tavvan
