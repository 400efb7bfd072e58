#pragma once
// The part that drives the fans, through the hardware-monitoring chips' PWM channels. A
// fan is taken over by setting its pwmN_enable to 1 (manual) and then written a target:
// fanN_target where the chip has one, else the duty pwmN = 255 × rpm / maximum. The
// engine remembers which fans it took and each one's pwmN_enable before, and gives back
// only those: a fan that another controller set to manual is never touched unless asked
// for by number. Calls block for the short waits between retries; one thread at a time.

#include "Platform/HwmonFanReader.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fan this engine took over: its chip, its channel and its pwmN_enable before.
struct TakenFan {
    std::string chip;                     // HwmonFans::Fan::chip
    int channel = 0;
    std::optional<long long> previous;   // nothing when it could not be read

    friend bool operator==(const TakenFan&, const TakenFan&) = default;
};

class FanEngine final {
public:
    using Outcome = std::pair<bool, std::string>;

    // Drives the fans under sysRoot, starting with the fans an earlier run took (its
    // state file's list for this boot).
    explicit FanEngine(std::filesystem::path sysRoot, std::vector<TakenFan> taken = {});

    // One line for each notable step.
    std::function<void(const std::string&)> log = [](const std::string&) {};
    // Called with the whole list whenever the taken fans change, before the fan is
    // written when one is taken, so that a crash never loses one.
    std::function<void(const std::vector<TakenFan>&)> takenChanged = [](const std::vector<TakenFan>&) {};
    // The waits between retries, in seconds.
    std::function<void(double)> sleep;

    // The fans with a readable speed, in number order; manual only for a fan this engine
    // took and whose pwmN_enable still reads 1. The target of a fan without fanN_target is
    // its duty as a whole speed (duty × maximum / 255).
    std::vector<FanInfo> fans() const;
    // Whether any fan here can be driven at all (one has pwmN_enable).
    bool supported() const;

    // The speed to command: within minimum and maximum when both are known; with no known
    // minimum, never below 30 % of the maximum, which keeps a PWM fan turning.
    static double clamp(double value, double minRPM, double maxRPM);
    // The PWM duty for a speed: 255 × rpm / maximum, rounded up, within 0 and 255.
    static long long duty(double rpm, double maxRPM);

    Outcome setManual(std::int64_t fan, double rpm);
    // Gives a fan this engine took back to the mode it had; any other fan is left alone.
    // Refused for a fan number that is not there.
    Outcome setAuto(std::int64_t fan);
    // Every fan taken and still manual back; false when any refused. Taken fans that are
    // gone or no longer manual are let go.
    bool resetAll();

    const std::vector<TakenFan>& taken() const { return taken_; }

private:
    std::vector<TakenFan>::iterator findTaken(const std::string& chip, int channel);
    void changed();

    std::filesystem::path sysRoot_;
    std::vector<TakenFan> taken_;
    // The status is asked for often: its files stay open.
    std::unique_ptr<HwmonFans::Reader> reader_;
};
