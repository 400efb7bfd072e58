#pragma once
// The power a UPS delivers at its output, read from upsd (Network UPS Tools): its
// active power in watts, its load in percent and its rated power. When the UPS does not
// report a believable active power, the draw is estimated from rating and load.
//
// upsd's variables enter as the fields of a power device: ups.realpower is the output's
// active power, ups.power its apparent power, ups.load the load, ups.realpower.nominal
// the rating. Their figures are already in watts and percent; a fraction is kept as a
// decimal exponent.

#include "Platform/NutClient.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace UPSMeter {

struct Reading {
    // Power drawn from the UPS output.
    double watts = 0;
    // `watts` is the UPS's own active-power report, not an estimate from rating and load.
    bool measured = false;
    // 0 … 150; absent when not reported or out of range.
    std::optional<int> percentLoad;
    // 50 … 20000; absent when not reported or out of range.
    std::optional<int> ratedWatts;

    friend bool operator==(const Reading&, const Reading&) = default;
};

// What the fields below are, by their numbers on the power-device page.
namespace Usage {
inline constexpr std::uint32_t apparentPower = 51;
inline constexpr std::uint32_t activePower = 52;
inline constexpr std::uint32_t percentLoad = 53;
inline constexpr std::uint32_t ratedActivePower = 68;
}  // namespace Usage
namespace Collection {
inline constexpr std::uint32_t output = 28;
inline constexpr std::uint32_t flow = 30;
inline constexpr std::uint32_t summary = 36;
}  // namespace Collection

// One value collected from a UPS while reading it.
struct Field {
    std::uint32_t usage = 0;
    // The usage of the collection it belongs to; 0 for none.
    std::uint32_t collection = 0;
    std::int64_t raw = 0;
    // The low 4 bits, read as a signed number s (8 … 15 meaning -8 … -1), scale `raw`
    // by 10^(s - 7): s = 7 is the figure as it is.
    std::uint32_t exponent = 7;
};

// `raw` scaled by its exponent.
double scaled(const Field& field);

// The reading the fields give: the output's active power when it is believable, else
// rating × load / 100 when both are usable, else nothing.
std::optional<Reading> derive(const std::vector<Field>& fields);

// The fields of one UPS's upsd variables. A figure that is not a decimal number, or
// does not fit, gives no field.
std::vector<Field> fieldsOf(const Nut::Ups& ups);

// Every UPS upsd serves, once, in its order, on one connection bounded by one second:
// the first that gives a reading. One read at a time in the whole process.
std::optional<Reading> read(const Nut::Server& server = {});

}  // namespace UPSMeter
