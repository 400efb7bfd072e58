/*
 * Turns fan readings and controller state into display strings. Numbers pass through whole()
 * first, which rejects what cannot be shown, and then become digits or a dash. The longer
 * sentences are put together from these pieces, so a missing reading shortens a text or shows a
 * dash but does not fail. Nothing here is stored between calls.
 */
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Directional isolates: in right-to-left surroundings the number, sign and unit between them keep
// their own order.
constexpr const char* isolate = "\u2066";
constexpr const char* popIsolate = "\u2069";

// A whole number for display, or none when it cannot be one.
std::optional<long long> whole(double value, bool round) {
    // NaN and infinity have no whole number, and converting a double beyond the range of long long
    // is undefined; the bound stays well inside it.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return std::nullopt;
    return static_cast<long long>(round ? std::round(value) : std::trunc(value));
}

// Digits are grouped by the default QLocale, and an absent value becomes a dash.
std::string grouped(std::optional<long long> value) {
    return value ? QLocale().toString(static_cast<qlonglong>(*value)).toStdString() : "—";
}

}  // namespace

std::string formatRPM(double rpm) { return grouped(whole(rpm, true)) + " об/мин"; }

std::string formatCelsius(double celsius) {
    std::optional<long long> value = whole(celsius, true);
    return std::string(isolate) + (value ? std::to_string(*value) : "—") + " °C" + popIsolate;
}

namespace FanTexts {

std::string title(FanPreset preset) {
    switch (preset) {
    case FanPreset::automatic: return "Авто";
    case FanPreset::boost: return "Усиленный";
    case FanPreset::max: return "Максимум";
    case FanPreset::hot: return "При нагреве";
    }
    // Reached only by a value outside the enumeration.
    return "Авто";
}

std::optional<std::string> speedText(const FanController& fans, FanPreset preset) {
    std::optional<double> largest;
    for (const FanInfo& fan : fans.lastFans()) {
        // Fans for which the preset gives no target are skipped. With targets of 3900 and 4200 the
        // answer is 4200; value_or lets the first target start the comparison.
        if (std::optional<double> target = Fans::target(preset, fan.minRPM, fan.maxRPM, fans.settings().boostPercent))
            largest = std::max(largest.value_or(*target), *target);
    }
    if (!largest) return std::nullopt;
    return formatRPM(*largest);
}

// Goes from the most passing state to the most lasting one: commands on their way come first, then
// the chosen preset, and for the hot preset whether it has tripped.
std::string statusLine(const FanController& fans) {
    const FanPreset effective = fans.effectivePreset();
    if (fans.applyingSince()) {
        return effective != FanPreset::automatic ? "Включаю «" + title(effective) + "»…" : "Возвращаю вентиляторы системе…";
    }
    // Switches on the chosen preset, while the title and speed inside come from the one in force.
    switch (fans.preset()) {
    case FanPreset::boost:
    case FanPreset::max: {
        const std::optional<std::string> speed = speedText(fans, effective);
        return "Вентиляторами управляет Kelvane: «" + title(effective) + "»" + (speed ? ", " + *speed : "") + ".";
    }
    case FanPreset::automatic:
        return "Вентиляторами управляет система.";
    case FanPreset::hot:
        break;
    }
    const FanSettings& settings = fans.settings();
    // The temperature named is the one for letting go, below the one for switching on: a limit of
    // 80 with a hysteresis of 5 would read 75 °C.
    if (fans.hot()) {
        return "Процессор нагрелся: Kelvane держит «" + title(effective) + "», пока он не остынет до " +
               formatCelsius(settings.hotCelsius - FanSettings::hysteresis) + ".";
    }
    std::string line = "Управляет система. С " + formatCelsius(settings.hotCelsius) + " Kelvane включит «" +
                       title(settings.hotPreset) + "».";
    if (fans.cpuMax()) line += " Сейчас " + formatCelsius(*fans.cpuMax()) + ".";
    return line;
}

std::string fanName(const FanInfo& fan) { return "Вентилятор " + std::to_string(fan.id + 1); }

double barValue(const FanInfo& fan) {
    // Written as a negated comparison so that a NaN limit also gives 0, as does an empty or
    // reversed range, which keeps the division below from a zero divisor.
    if (!(fan.minRPM < fan.maxRPM) || !std::isfinite(fan.rpm)) return 0;
    // For a range of 1200 to 5700, 3450 rpm gives 2250 / 4500 = 0.5; speeds outside the range stop
    // at 0 or 1.
    return std::clamp((fan.rpm - fan.minRPM) / (fan.maxRPM - fan.minRPM), 0.0, 1.0);
}

std::string rangeText(const FanInfo& fan) {
    // Each limit is converted separately, so one unreadable limit shows a dash beside the other's
    // number.
    return std::string(isolate) + grouped(whole(fan.minRPM, false)) + "–" + grouped(whole(fan.maxRPM, false)) +
           popIsolate + " об/мин";
}

std::string boostLabel(const FanController& fans) {
    // The fraction is dropped, not rounded: 62.9 shows as 62.
    std::optional<long long> percent = whole(fans.settings().boostPercent, false);
    std::string label = std::string(isolate) + (percent ? std::to_string(*percent) : "—") + " %" + popIsolate;
    if (std::optional<std::string> speed = speedText(fans, FanPreset::boost)) label += " · около " + *speed;
    return label;
}

std::string hotExplanation(const FanController& fans) {
    std::string text = "По самому горячему датчику процессора. Вентиляторы вернутся к системе, когда он остынет до " +
                       formatCelsius(fans.settings().hotCelsius - FanSettings::hysteresis) + ".";
    if (fans.cpuMax()) text += " Сейчас " + formatCelsius(*fans.cpuMax()) + ".";
    return text;
}

std::string helperLabel(const FanController::HelperState& helper) {
    using Kind = FanController::HelperState::Kind;
    switch (helper.kind) {
    case Kind::notInstalled: return "Выключен";
    case Kind::needsApproval: return "Служба «Oskel Tavrin» установлена, но выключена: включите её паролем администратора";
    case Kind::ready: return "Включён и отвечает";
    // The reason is added only when there is one, so no colon is left hanging.
    case Kind::unavailable: return helper.reason.empty() ? "Не отвечает" : "Не отвечает: " + helper.reason;
    }
    return "Выключен";
}

}  // namespace FanTexts
