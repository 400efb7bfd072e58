#include "VantorCore/Readings/SensorsMachine.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Text/EnvironmentFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <string_view>
#include <sys/utsname.h>

namespace Sensors {

namespace {

// The first line of a file, trimmed and made valid text; empty when unreadable.
std::string firstLine(const std::filesystem::path& file) {
    auto text = Files::read(file);
    if (!text) return {};
    std::string_view t = *text;
    t = t.substr(0, t.find_first_of("\n"));
    t = t.substr(0, t.find('\0'));
    return Utf8::repaired(TextFile::trimmed(t));
}

}  // namespace

std::string model(const std::filesystem::path& sysRoot) {
    std::string name = firstLine(sysRoot / "class/dmi/id/product_name");
    if (name.empty()) name = firstLine(sysRoot / "firmware/devicetree/base/model");
    // Without either the machine is only known to run Linux.
    return name.empty() ? "Linux" : name;
}

std::string chip(const std::filesystem::path& procRoot) {
    auto text = Files::read(procRoot / "cpuinfo");
    if (!text) return {};
    for (std::string_view line : TextFile::lines(*text)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || TextFile::trimmed(line.substr(0, colon)) != "model name") continue;
        return Utf8::repaired(TextFile::trimmed(line.substr(colon + 1)));
    }
    return {};
}

std::string osVersion(const std::filesystem::path& etcRoot, const std::filesystem::path& procRoot) {
    auto text = Files::read(etcRoot / "os-release");
    if (!text) text = Files::read(etcRoot.parent_path() / "usr/lib/os-release");
    std::string pretty;
    if (text) pretty = EnvironmentFile::value(*text, "PRETTY_NAME").value_or("");
    if (pretty.empty()) pretty = "Linux";
    // On this machine's own proc root the kernel tells its release without a file (the
    // same text as sys/kernel/osrelease, at a small part of the cost).
    std::string release;
    if (procRoot == "/proc") {
        utsname u{};
        if (::uname(&u) == 0) release = Utf8::repaired(u.release);
    } else {
        release = firstLine(procRoot / "sys/kernel/osrelease");
    }
    return release.empty() ? pretty : pretty + ", kernel " + release;
}

double uptimeSeconds() { return Clock::bootSeconds(); }

std::optional<int> gpuPercent(const std::filesystem::path& sysRoot) {
    std::optional<int> busiest;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(sysRoot / "class/drm", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // cardN only; cardN-<connector> entries are the card's outputs.
        if (name.size() <= 4 || name.rfind("card", 0) != 0 ||
            !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        auto value = TextFile::wholeNumber<int>(firstLine(it->path() / "device/gpu_busy_percent"));
        if (!value) continue;
        int percent = std::max(*value, 0);
        if (!busiest || percent > *busiest) busiest = percent;
    }
    return busiest;
}

}  // namespace Sensors
