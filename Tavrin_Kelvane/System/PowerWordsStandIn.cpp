/*
 * Puts a power reading into Russian words: one line for the source's present state, and optional
 * sentences for the shutdown thresholds.
 */
#include "Tavrin_Kelvane/System/PowerWordsStandIn.hpp"

// stand-in until merge
namespace powerWordsStandIn {

std::string describePowerSource(const PowerReading& reading) {
    // The invisible isolate marks around the name keep right-to-left text in it from reordering
    // the rest of the line.
    std::string text = "ИБП \u2068" + reading.name + "\u2069 · " + std::to_string(reading.percent) + "% · ";
    // Running on battery wins over charging when both flags are set.
    text += reading.onBattery ? "от аккумулятора ИБП" : reading.charging ? "заряжается" : "от электросети";
    if (reading.minutesLeft) text += " · примерно\u00a0" + std::to_string(*reading.minutesLeft) + "\u00a0мин";
    return text;
}

std::optional<std::string> describeUPSShutdown(const PowerReading& reading) {
    if (!reading.shutdown) return std::nullopt;
    std::string text;
    const auto add = [&text](const std::string& sentence) { text += (text.empty() ? "" : " ") + sentence; };
    if (reading.shutdown->percent) add("macOS выключит Mac при " + std::to_string(*reading.shutdown->percent) + " %.");
    if (reading.shutdown->minutesLeft)
        add("macOS выключит Mac, когда останется " + std::to_string(*reading.shutdown->minutesLeft) + " мин.");
    if (reading.shutdown->afterMinutes)
        add("macOS выключит Mac через " + std::to_string(*reading.shutdown->afterMinutes) + " мин на ИБП.");
    // A shutdown record may be present with none of its three thresholds set; that also counts as
    // no text.
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace powerWordsStandIn
