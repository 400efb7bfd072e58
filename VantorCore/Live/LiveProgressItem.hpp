#pragma once
// One line of the live progress of the AI work on a machine: a Claude Code session, a
// terminal of the outside multiplexer or a script, with its state and current step.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Coded as its name. Its rank orders it: waiting, working, done.
enum class LiveProgressState { working, waiting, done };

std::string_view rawValue(LiveProgressState state);
std::optional<LiveProgressState> liveProgressStateFrom(std::string_view raw);
// 0 for waiting, 1 for working, 2 for done.
int rank(LiveProgressState state);
// A text other than the three names does not decode.
void jsonEncode(Json::Writer& w, const LiveProgressState& state);
void jsonDecode(const Json::Value& v, LiveProgressState& state);

// One line of the live progress: a session, a multiplexer terminal or a script.
struct LiveProgressItem {
    std::string id;
    std::string title;  // never the headline when empty
    LiveProgressState state = LiveProgressState::working;
    std::optional<std::int64_t> step;
    std::optional<std::int64_t> steps;
    std::optional<std::string> text;
    Date since{};
    std::string kind;  // "claude", "quillo" or "script"

    friend bool operator==(const LiveProgressItem& a, const LiveProgressItem& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("title", self.title)("state", self.state)("step", self.step)("steps", self.steps)(
            "text", self.text)("since", self.since)("kind", self.kind);
    }
};
