#pragma once
// Whether this machine lends itself to paired machines now, and whether a guest job that
// already runs here must be given back. Pure: reads nothing but its argument.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Lending/LendInputs.hpp"

#include <array>
#include <optional>
#include <string_view>

// The first thing that stops lending; `free` when nothing does. The word travels in the
// offer to the asking machine.
enum class LendReason {
    off,        // "off": the owner does not allow lending
    onBattery,  // "onBattery"
    lidClosed,  // "lidClosed"
    call,       // "call": another process keeps the display awake
    hot,        // "hot": thermal level above nominal
    memory,     // "memory": memory pressure above normal
    ownWork,    // "ownWork": a job of this machine's own queue runs
    busy,       // "busy": this machine's own work uses more than 35 % of its CPU
    inUse,      // "inUse": the owner is at the machine
    free,       // "free"
};

std::string_view rawValue(LendReason reason);
// Exactly the ten raw words; anything else is absent.
std::optional<LendReason> lendReasonFrom(std::string_view raw);
void jsonEncode(Json::Writer& w, const LendReason& reason);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, LendReason& reason);

struct LendState {
    bool free = false;
    LendReason reason = LendReason::off;

    bool operator==(const LendState&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("free", self.free)("reason", self.reason);
    }
};

namespace LendRule {

// Every reason in declaration order.
inline constexpr std::array<LendReason, 10> allCases{
    LendReason::off,   LendReason::onBattery, LendReason::lidClosed, LendReason::call,  LendReason::hot,
    LendReason::memory, LendReason::ownWork,  LendReason::busy,      LendReason::inUse, LendReason::free,
};

// A screen locked at least this many seconds means the owner is away, whatever the idle time.
inline constexpr double lockedAway = 60.0;

// Free, or the first reason that stops lending, tested in the order of `LendReason`.
LendState state(const LendInputs& inputs);

// True when a guest job that already runs must be given back now: the owner is back at
// an unlocked machine, battery, closed lid, a call, serious or critical heat, critical
// memory pressure or this machine's own queue work. Looser than `state`: fair heat,
// memory warnings and a busy CPU keep a running job going.
bool mustGiveBack(const LendInputs& inputs);

}  // namespace LendRule
