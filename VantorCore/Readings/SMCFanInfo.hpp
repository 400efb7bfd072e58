#pragma once
// One fan as the controller's fan keys describe it.

#include "VantorCore/Json/JsonCoding.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SMC;

struct FanInfo {
    int id = 0;              // the fan's index, from 0
    double rpm = 0;          // current speed
    double minRPM = 0;
    double maxRPM = 0;
    std::optional<double> targetRPM;
    bool manual = false;     // the fan runs at a speed set by hand, not by the system

    FanInfo() = default;
    FanInfo(int id, double rpm, double minRPM, double maxRPM, std::optional<double> targetRPM, bool manual)
        : id(id), rpm(rpm), minRPM(minRPM), maxRPM(maxRPM), targetRPM(targetRPM), manual(manual) {}

    // Every fan counted by "FNum" whose speed key "F<i>Ac" can be read.
    static std::vector<FanInfo> read(const SMC& smc);
    // The fan's "md" key when it has a number, else its "Md" key (unreadable counts as
    // 0); manual exactly when that number is 1.
    static bool isManual(int fan, const std::function<std::optional<double>(const std::string&)>& reader);

    friend bool operator==(const FanInfo&, const FanInfo&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("rpm", self.rpm)("minRPM", self.minRPM)("maxRPM", self.maxRPM)("targetRPM", self.targetRPM)(
            "manual", self.manual);
    }
};
