#pragma once
// The texts of the fan views: preset titles, speeds and temperatures, the status
// sentence, the fan bars' names and ranges, the settings pane's value labels and the
// helper's state as the helper group shows it.

#include "VantorCore/Fans/FanController.hpp"

#include <optional>
#include <string>

// A speed rounded to the nearest whole number (halves away from zero), grouped as the
// current locale groups digits, then " об/мин": "1,235 об/мин". A speed that is not a
// finite number, or too large for a whole number, shows "— об/мин".
std::string formatRPM(double rpm);
// U+2066, the temperature rounded (halves away from zero), " °C", U+2069; "—" in place
// of a number that is not finite.
std::string formatCelsius(double celsius);

namespace FanTexts {

// "Авто", "Усиленный", "Максимум", "При нагреве".
std::string title(FanPreset preset);
// The largest speed `preset` would set on the last fans; none without one.
std::optional<std::string> speedText(const FanController& fans, FanPreset preset);
// Who controls the fans now, and how.
std::string statusLine(const FanController& fans);
// "Вентилятор N", N counted from 1.
std::string fanName(const FanInfo& fan);
// The share of the fan's range its speed has reached, within 0-1; 0 without a range.
double barValue(const FanInfo& fan);
// The fan's range, fractions dropped: "⁦1,200–5,700⁩ об/мин".
std::string rangeText(const FanInfo& fan);
// The boost slider's value: "⁦60 %⁩", with " · около " and the speed when fans are known.
std::string boostLabel(const FanController& fans);
// The hot preset's explanation, with the current temperature when there is one.
std::string hotExplanation(const FanController& fans);
// The helper group's state label.
std::string helperLabel(const FanController::HelperState& helper);

}  // namespace FanTexts
