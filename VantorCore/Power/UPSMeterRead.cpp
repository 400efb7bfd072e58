#include "VantorCore/Power/UPSMeter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>

namespace UPSMeter {

namespace upsMeterRead {
namespace {

struct Source {
    const char* variable;
    std::uint32_t usage;
    std::uint32_t collection;
};

// The order is that of the fields a power device reports.
constexpr Source sources[] = {
    {"ups.power", Usage::apparentPower, Collection::output},
    {"ups.realpower", Usage::activePower, Collection::output},
    {"ups.load", Usage::percentLoad, Collection::summary},
    {"ups.realpower.nominal", Usage::ratedActivePower, Collection::flow},
};

// A decimal figure ("-12", "123.45") as digits and a decimal exponent: "123.45" is raw
// 12345 with s = 5 (× 10^-2). Seven places after the point at most; further places are
// dropped, trailing zeros do not count.
std::optional<Field> decimalField(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string digits;
    std::size_t whole = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits += text[i++];
        ++whole;
    }
    if (whole == 0) return std::nullopt;
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    if (i != text.size()) return std::nullopt;
    if (fraction.size() > 7) fraction.resize(7);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    digits += fraction;
    Field f;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), f.raw);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) f.raw = -f.raw;
    f.exponent = static_cast<std::uint32_t>(7 - fraction.size());
    return f;
}

}  // namespace
}  // namespace upsMeterRead

std::vector<Field> fieldsOf(const Nut::Ups& ups) {
    std::vector<Field> fields;
    for (const auto& source : upsMeterRead::sources) {
        auto it = ups.variables.find(source.variable);
        if (it == ups.variables.end()) continue;
        std::optional<Field> f = upsMeterRead::decimalField(it->second);
        if (!f) continue;
        if (source.usage == Usage::percentLoad) {
            // The load counts in whole percent, unscaled.
            // Far out of range stays out of range without overflowing.
            double percent = std::clamp(std::round(scaled(*f)), -1e9, 1e9);
            f->raw = static_cast<std::int64_t>(percent);
            f->exponent = 7;
        }
        f->usage = source.usage;
        f->collection = source.collection;
        fields.push_back(*f);
    }
    return fields;
}

std::optional<Reading> read(const Nut::Server& server) {
    static std::mutex oneAtATime;
    std::lock_guard hold(oneAtATime);
    std::optional<std::vector<Nut::Ups>> all = Nut::listAll(server, 1.0);
    if (!all) return std::nullopt;
    for (const Nut::Ups& ups : *all) {
        if (std::optional<Reading> r = derive(fieldsOf(ups))) return r;
    }
    return std::nullopt;
}

}  // namespace UPSMeter
