#pragma once
// Small helpers the power history's tests share: dates from ISO text, UPS readings,
// and the files of a power folder.

#include "Platform/Files.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Readings/PowerReading.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace powerFixture {

inline Date at(const std::string& iso) {
    std::optional<Date> d = IsoDate::parse(iso);
    if (!d) throw std::runtime_error("bad date " + iso);
    return *d;
}

inline PowerReading upsReading(bool onBattery, int percent, PowerReading::Kind kind = PowerReading::Kind::ups) {
    PowerReading r;
    r.kind = kind;
    r.name = "Eaton 5E";
    r.onBattery = onBattery;
    r.charging = !onBattery;
    r.percent = percent;
    return r;
}

inline std::string text(const std::filesystem::path& file) { return Files::read(file).value_or("<missing>"); }

inline void put(const std::filesystem::path& file, const std::string& content) {
    Files::createDirectories(file.parent_path());
    if (!Files::writeAtomically(file, content)) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace powerFixture
