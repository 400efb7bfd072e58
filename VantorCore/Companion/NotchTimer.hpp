#pragma once
// A countdown in the notch: a plain timer, a focus period or a rest break. A finished
// focus period is followed by a five-minute rest.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

struct NotchTimer {
    enum class Kind { plain, focus, rest };

    Kind kind = Kind::plain;
    Date ends{};
    std::int64_t minutes = 0;

    // A timer of `minutes` that starts at `now`.
    static NotchTimer started(Kind kind, std::int64_t minutes, Date now);

    double left(Date now) const;           // seconds, negative once over
    bool over(Date now) const;
    std::int64_t minutesLeft(Date now) const;  // rounded up, never below 0
    std::optional<NotchTimer> next(Date now) const;

    friend bool operator==(const NotchTimer&, const NotchTimer&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("kind", self.kind)("ends", self.ends)("minutes", self.minutes);
    }
};

std::string_view kindWord(NotchTimer::Kind kind);
void jsonEncode(Json::Writer& w, const NotchTimer::Kind& kind);
void jsonDecode(const Json::Value& v, NotchTimer::Kind& kind);
