/*
 * Derives the texts that stand for a session: its key, its project name and the agent's display
 * name. All are computed from the fields on each call, so nothing is cached that could go stale.
 */
#include "VantorCore/NetTrail/NetTrailSession.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

std::string NetTrailSession::key() const {
    return agent + "-" + std::to_string(pid) + "-" + std::to_string(started);
}

// "/home/u/app//" gives "app". The root folder "/" keeps its slash, leaves nothing after it and so
// gives none.
std::optional<std::string> NetTrailSession::project() const {
    if (!folder) return std::nullopt;
    std::string path = *folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty()) return std::nullopt;
    return last;
}

std::string NetTrailSession::agentName(const std::string& agent) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> names{{
        {"claude", "Claude"},
        {"codex", "Codex"},
        {"agy", "Antigravity"},
        {"copilot", "Copilot"},
        {"kiro-cli", "Kiro"},
        {"gemini", "Gemini"},
        {"cursor-agent", "Cursor"},
    }};
    for (const auto& [id, name] : names)
        if (agent == id) return std::string(name);
    if (agent.empty()) return agent;
    // Takes the whole first UTF-8 character, not one byte, and upper-cases it by the root locale,
    // so the result does not vary with the user's language: "foo" gives "Foo".
    std::size_t firstLength = Utf8::decodeFirst(agent).length;
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(agent.data(), static_cast<std::int32_t>(firstLength)))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out + agent.substr(firstLength);
}
