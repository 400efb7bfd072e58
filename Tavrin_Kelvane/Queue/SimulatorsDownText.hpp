#pragma once
// The texts of the simulator-service line: what it says, its tooltips, the outcome of a
// probe or a restart, and the restart's confirmation.

#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimService.hpp"

#include <string>

namespace SimulatorsDownText {

inline constexpr const char* lineTooltip =
    "Служба симуляторов (CoreSimulator) не ответила дважды подряд. Задачи с симулятором остановлены или ждут, "
    "остальные идут. Когда служба ответит, очередь пойдёт сама.";
inline constexpr const char* probeTitle = "Проверить снова";
inline constexpr const char* probeTooltip = "Спросить службу симуляторов ещё раз (до 15 секунд)";
inline constexpr const char* restartTitle = "Перезапустить…";
inline constexpr const char* restartTooltip =
    "Перезапустить службу симуляторов CoreSimulator. Она общая для всех сессий, Xcode и вас.";
inline constexpr const char* confirmTitle = "Перезапустить службу симуляторов?";
inline constexpr const char* confirmAction = "Перезапустить";

// "Служба симуляторов не отвечает с " and the time of day the silence began; the words
// alone when it is not known (`timeOfDay` empty).
std::string headline(const std::string& timeOfDay);

// What a probe or a restart that returned `health` shows under the line.
std::string outcome(const SimHealth& health);

// The confirmation's message: who uses simulators now (jobs, then devices, then apps),
// when anyone does, and what the restart does.
std::string confirmation(const SimService::Users& users);

}  // namespace SimulatorsDownText
