#pragma once
// Live progress of the AI work on one machine as a paired phone shows it, and the token box a phone hands its
// live-activity token in.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The figures shown beside the lines.
struct LiveProgressExtra {
    std::optional<std::string> quotaName;
    std::optional<std::int64_t> quotaLeft;
    std::optional<std::int64_t> queue;

    friend bool operator==(const LiveProgressExtra& a, const LiveProgressExtra& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("quotaName", self.quotaName)("quotaLeft", self.quotaLeft)("queue", self.queue);
    }
};

// The compact picture of the AI work on one machine.
struct LiveProgress {
    std::string mac;
    std::vector<LiveProgressItem> items;  // in the producer's order
    std::optional<LiveProgressExtra> extra;
    using State = LiveProgressState;
    using Item = LiveProgressItem;
    using Extra = LiveProgressExtra;

    friend bool operator==(const LiveProgress& a, const LiveProgress& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("mac", self.mac)("items", self.items)("extra", self.extra);
    }
};

// A live-activity push token and the push environment it belongs to.
struct LiveTokenBox {
    std::string token;
    std::string environment;

    friend bool operator==(const LiveTokenBox& a, const LiveTokenBox& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("token", self.token)("environment", self.environment);
    }
};
