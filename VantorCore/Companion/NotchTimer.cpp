/*
 * Stores a countdown as its end date, so nothing has to tick: each query compares that date with
 * the `now` it is given. The kind is saved in JSON as a word.
 */
#include "VantorCore/Companion/NotchTimer.hpp"

#include <cmath>

NotchTimer NotchTimer::started(Kind kind, std::int64_t minutes, Date now) {
    return {kind, Clock::fromSecondsSince1970(Clock::secondsSince1970(now) + static_cast<double>(minutes) * 60), minutes};
}

double NotchTimer::left(Date now) const { return Clock::secondsBetween(now, ends); }

bool NotchTimer::over(Date now) const { return left(now) <= 0; }

std::int64_t NotchTimer::minutesLeft(Date now) const {
    // 61 seconds left show as 2 minutes, 60 as 1.
    const double minutes = std::ceil(left(now) / 60);
    return minutes < 0 ? 0 : static_cast<std::int64_t>(minutes);
}

std::optional<NotchTimer> NotchTimer::next(Date now) const {
    // Only focus has a successor, so a rest ends the chain.
    if (kind != Kind::focus) return std::nullopt;
    return started(Kind::rest, 5, now);
}

std::string_view kindWord(NotchTimer::Kind kind) {
    switch (kind) {
    case NotchTimer::Kind::plain: return "plain";
    case NotchTimer::Kind::focus: return "focus";
    case NotchTimer::Kind::rest: return "rest";
    }
    return "plain";
}

void jsonEncode(Json::Writer& w, const NotchTimer::Kind& kind) { w.text(kindWord(kind)); }

void jsonDecode(const Json::Value& v, NotchTimer::Kind& kind) {
    const std::string word = v.asText();
    // A new kind must be added to this list as well as to kindWord, or its own saved word is
    // rejected here.
    for (auto k : {NotchTimer::Kind::plain, NotchTimer::Kind::focus, NotchTimer::Kind::rest}) {
        if (kindWord(k) == word) {
            kind = k;
            return;
        }
    }
    throw Json::JsonError("unknown timer kind \"" + word + "\"");
}
