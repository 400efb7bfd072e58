/*
 * Turns each guard event into one action-log entry by visiting its variant, with the event's count
 * or name, its process or guest id where it has one, and a short reason.
 */
#include "Tavrin_Kelvane/Guard/GuardEventLog.hpp"

#include <type_traits>

namespace GuardEventLog {

namespace {

// Whole units, rounded down: 1572864 bytes give "1", anything under 1048576 gives "0".
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes / 1048576); }

}  // namespace

VantorStore::Action line(const OverloadGuard::Event& event, const std::string& actor, Date now) {
    using Event = OverloadGuard::Event;
    return std::visit(
        [&](const auto& e) -> VantorStore::Action {
            using Case = std::decay_t<decltype(e)>;
            // The branches must be `if constexpr`, since the alternatives have different members
            // and only the matching branch may be compiled for each.
            if constexpr (std::is_same_v<Case, Event::Slowed>) {
                return {now, actor, "guard_slowed", 0, std::to_string(e.count), "background priority"};
            } else if constexpr (std::is_same_v<Case, Event::Restored>) {
                return {now, actor, "guard_restored", 0, std::to_string(e.count), "normal priority"};
            } else if constexpr (std::is_same_v<Case, Event::PausedTree>) {
                return {now, actor, "guard_paused", e.tree.root, e.tree.name,
                        megabytes(e.tree.bytes) + " MB · memory critical"};
            } else if constexpr (std::is_same_v<Case, Event::Resumed>) {
                // The owner's resume outranks byTime; for other actors byTime chooses between the
                // two reasons.
                const std::string why = actor == "owner" ? "owner" : e.byTime ? "10 min" : "memory recovered";
                return {now, actor, "guard_resumed", e.tree.root, e.tree.name, why};
            } else if constexpr (std::is_same_v<Case, Event::CeilingHit>) {
                return {now, actor, "guard_ceiling", 0, e.name, megabytes(e.bytes) + " MB · memory ceiling"};
            } else {
                // Takes whatever alternative is left. A new event type needs its own branch above,
                // or it fails to compile here or is logged as a guest's ceiling.
                return {now, actor, "guard_ceiling", e.guest, e.name, megabytes(e.bytes) + " MB · guest memory ceiling"};
            }
        },
        event.value);
}

}  // namespace GuardEventLog
