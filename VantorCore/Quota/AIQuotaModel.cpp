/*
 * Gives quota readings their meaning: a window clamps its share when it is built, and a provider
 * picks its main windows, judges each against the clock and finds the one with the least left. The
 * tightest window is drawn from the main ones, and those with an unknown or outdated state are
 * left out. The raw kind names serve both the JSON form and the window ids.
 */
#include "VantorCore/Quota/AIQuota.hpp"

#include <algorithm>

// Clamped while still 64 bits wide, so 5000000000 becomes 100 instead of being cut down to an int
// first.
AIQuota::Window::Window(Kind kindOf, std::optional<std::string> scopeOf, std::int64_t remainingOf,
                        std::optional<Date> resetsAt)
    : kind(kindOf), scope(std::move(scopeOf)), remaining(static_cast<int>(std::clamp<std::int64_t>(remainingOf, 0, 100))),
      resets(resetsAt) {}

// Gives "week|" without a scope and "week|model-x" with one. History keys contain this text, so a
// changed format no longer matches stored points.
std::string AIQuota::Window::id() const { return std::string(rawValue(kind)) + "|" + scope.value_or(""); }

const std::vector<std::string>& AIQuota::knownProviders() {
    static const std::vector<std::string> ids{"claude", "codex", "agy"};
    return ids;
}

// The pointer leads into `providers` and holds only until that vector changes.
const AIQuota::Provider* AIQuota::operator[](std::string_view id) const {
    for (const Provider& provider : providers)
        if (provider.id == id) return &provider;
    return nullptr;
}

std::string AIQuota::Provider::name() const {
    if (id == "claude") return "Claude";
    if (id == "codex") return "Codex";
    if (id == "agy") return "Gemini";
    return id;
}

AIQuota::WindowState AIQuota::Provider::state(const Window& window, Date now) const {
    if (!readAt) return WindowState::unknown();
    // A reading taken at 10:00 with a reset at 12:00 is outdated from 12:00 on.
    if (window.resets && now >= *window.resets && *readAt < *window.resets) return WindowState::needsRefresh();
    return WindowState::known(window.remaining);
}

std::vector<AIQuota::Window> AIQuota::Provider::main() const {
    std::vector<Window> chosen;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(chosen),
                 [](const Window& window) { return !window.scope; });
    // With scoped windows only, all of them stand in for the account.
    if (chosen.empty()) chosen = windows;
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Window& a, const Window& b) { return a.kind < b.kind; });
    return chosen;
}

std::optional<AIQuota::Window> AIQuota::Provider::tightest(Date now) const {
    std::optional<Window> least;
    for (const Window& window : main()) {
        if (state(window, now).kind != WindowState::Kind::known) continue;
        // On a tie the earlier window stays.
        if (!least || window.remaining < least->remaining) least = window;
    }
    return least;
}

std::string_view rawValue(AIQuota::Window::Kind kind) {
    return kind == AIQuota::Window::Kind::week ? "week" : "fiveHour";
}

void jsonEncode(Json::Writer& w, const AIQuota::Window::Kind& kind) { w.text(rawValue(kind)); }

void jsonDecode(const Json::Value& v, AIQuota::Window::Kind& kind) {
    const std::string text = v.asText();
    if (text == "fiveHour") kind = AIQuota::Window::Kind::fiveHour;
    else if (text == "week") kind = AIQuota::Window::Kind::week;
    else throw Json::JsonError("unknown quota window kind");
}
