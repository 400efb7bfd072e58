/*
 * Builds the wording of new-owner alerts and the random keys for pushes. The two functions share
 * no state.
 */
#include "VantorCore/NetTrail/NetTrailText.hpp"

#include "Platform/Random.hpp"

#include <cstdint>

namespace NetTrailText {

// The code must match exactly: "ru-RU" gets the English text.
std::pair<std::string, std::string> alert(const NetTrailAlert& alert, const std::string& language) {
    const std::string agent = NetTrailSession::agentName(alert.agent);
    // The name, when known, follows the owner in brackets.
    const std::string where = alert.name ? alert.owner + " (" + *alert.name + ")" : alert.owner;
    if (language == "ru") {
        return {agent + ": новый владелец сети",
                "Сессия " + agent + " впервые обратилась к " + where + ". Раньше ни одна ИИ-сессия туда не ходила."};
    }
    if (language == "he") {
        return {agent + ": בעל רשת חדש", "סשן " + agent + " פנה לראשונה אל " + where + ". אף סשן AI לא פנה לשם קודם."};
    }
    return {agent + ": new network owner",
            "A " + agent + " session reached " + where + " for the first time. No AI session went there before."};
}

std::string collapseKey() {
    std::string key = "nt";
    while (key.size() < 16) {
        // A byte times 26: the high byte is a letter, uniform once the low byte's first 22
        // values (the uneven remainder) are drawn again.
        std::uint8_t byte = 0;
        Random::fill(&byte, 1);
        // Byte 100 gives 2600, which is 10 * 256 + 40: the remainder 40 is accepted and 10 stands
        // for 'k'. Byte 10 gives 260, remainder 4, and is drawn again.
        unsigned product = static_cast<unsigned>(byte) * 26u;
        if ((product & 0xFFu) < 22u) continue;
        key += static_cast<char>('a' + (product >> 8));
    }
    return key;
}

}  // namespace NetTrailText
