#pragma once
// What the overload guard's line in the menu-bar panel says: one line while AI jobs run
// at background priority, and one per process tree paused for memory.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GuardLineTexts {

inline constexpr const char* slowedTooltip =
    "Mac перегружен: ridero RE идут с низким приоритетом, чтобы ваши программы не тормозили. Скорость вернётся "
    "сама, когда нагрузка спадёт.";
inline constexpr const char* pausedTooltip =
    "Памяти не хватает: самая тяжёлая задача ИИ ждёт, пока память освободится, но не дольше 10 минут.";
inline constexpr const char* resume = "Продолжить";
inline constexpr const char* resumeTooltip = "Продолжить сейчас; Kelvane не тронет эту задачу 10 минут";

}  // namespace GuardLineTexts

struct GuardLineRows {
    struct Paused {
        std::int32_t root = 0;  // what "Продолжить" continues
        std::string text;       // "На паузе: <name> · <memory>"
        bool operator==(const Paused&) const = default;
    };
    // "Ridero RE приторможены: N", while slowing with at least one process demoted.
    std::optional<std::string> slowed;
    // In the order the trees were paused.
    std::vector<Paused> paused;

    bool operator==(const GuardLineRows&) const = default;
};

// The rows for `state`; memory is written with `decimalSeparator` (the user's locale).
GuardLineRows guardLineRows(const OverloadGuard& state, char decimalSeparator);
