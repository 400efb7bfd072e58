#pragma once
// One sampling tick's power figures, as the power history records them.

#include <optional>

struct PowerSample {
    std::optional<double> ups;  // watts at the UPS output
    bool upsEstimated = false;  // those watts are an estimate
    std::optional<double> mac;  // the machine's own draw
    std::optional<double> charger;  // watts the charger delivers
    bool onUPSBattery = false;

    bool isEmpty() const { return !ups && !mac && !charger; }
};
