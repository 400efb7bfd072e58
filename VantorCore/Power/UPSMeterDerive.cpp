#include "VantorCore/Power/UPSMeter.hpp"

#include <cmath>
#include <initializer_list>

namespace UPSMeter {

namespace upsMeterDerive {
namespace {

// The first field with `usage` in the first of `collections` that has one, else the
// first with `usage` anywhere.
const Field* choose(const std::vector<Field>& fields, std::uint32_t usage, std::initializer_list<std::uint32_t> collections) {
    for (std::uint32_t collection : collections) {
        for (const Field& f : fields) {
            if (f.usage == usage && f.collection == collection) return &f;
        }
    }
    for (const Field& f : fields) {
        if (f.usage == usage) return &f;
    }
    return nullptr;
}

const Field* exactly(const std::vector<Field>& fields, std::uint32_t usage, std::uint32_t collection) {
    for (const Field& f : fields) {
        if (f.usage == usage && f.collection == collection) return &f;
    }
    return nullptr;
}

// The load's raw figure, unscaled, when it is 0 … 150.
std::optional<int> usableLoad(const Field* load) {
    if (!load || load->raw < 0 || load->raw > 150) return std::nullopt;
    return static_cast<int>(load->raw);
}

// The rating in whole watts (halves away from zero) when it is 50 … 20000.
std::optional<int> usableRating(const Field* rated) {
    if (!rated) return std::nullopt;
    double watts = std::round(scaled(*rated));
    // Beyond the range of a 64-bit integer, or not a number: unusable like any other
    // figure outside 50 … 20000.
    if (!std::isfinite(watts) || watts < 50 || watts > 20000) return std::nullopt;
    return static_cast<int>(watts);
}

bool believed(double watts, std::optional<int> load, std::optional<int> rated, const Field* apparent) {
    if (!(watts >= 0)) return false;
    if (watts < 0.5 && load && *load != 0) return false;
    if (watts > (rated ? 1.2 * *rated : 24000.0)) return false;
    if (apparent) {
        double va = scaled(*apparent);
        if (va > 0 && watts > 1.05 * va) return false;
    }
    return true;
}

}  // namespace
}  // namespace upsMeterDerive

double scaled(const Field& field) {
    int s = static_cast<int>(field.exponent & 0xF);
    if (s >= 8) s -= 16;
    return static_cast<double>(field.raw) * std::pow(10.0, s - 7);
}

std::optional<Reading> derive(const std::vector<Field>& fields) {
    using namespace upsMeterDerive;
    std::optional<int> load = usableLoad(choose(fields, Usage::percentLoad, {Collection::summary, Collection::output}));
    std::optional<int> rated =
        usableRating(choose(fields, Usage::ratedActivePower, {Collection::flow, Collection::output, Collection::summary}));
    if (const Field* active = exactly(fields, Usage::activePower, Collection::output)) {
        double watts = scaled(*active);
        if (believed(watts, load, rated, exactly(fields, Usage::apparentPower, Collection::output))) {
            return Reading{watts, true, load, rated};
        }
    }
    if (load && rated) return Reading{static_cast<double>(*rated) * *load / 100.0, false, load, rated};
    return std::nullopt;
}

}  // namespace UPSMeter
