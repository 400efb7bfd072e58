#include "Platform/HwmonFans.hpp"

#include "Platform/Hwmon.hpp"
#include "Platform/TextFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace HwmonFans {

fs::path Fan::file(const std::string& prefix, const std::string& suffix) const {
    return folder / (prefix + std::to_string(channel) + suffix);
}

std::optional<long long> readNumber(const fs::path& file) {
    std::optional<std::string> text = TextFile::readTrimmed(file);
    if (!text) return std::nullopt;
    return TextFile::wholeNumber<long long>(*text);
}

bool writeNumber(const fs::path& file, long long value) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // Attributes take a value in one write (sysfs ignores the truncation, as a shell's
    // redirection does it too).
    const std::string text = std::to_string(value) + "\n";
    ssize_t written;
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    const bool ok = written == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

std::vector<Fan> read(const fs::path& sysRoot) {
    std::vector<Fan> fans;
    for (const Hwmon::Chip& chip : Hwmon::chips(sysRoot)) {
        std::error_code ec;
        fs::path resolved = fs::canonical(chip.folder, ec);
        for (const Hwmon::Fan& found : chip.fans) {
            if (static_cast<int>(fans.size()) >= mostFans) return fans;
            Fan fan;
            fan.id = static_cast<int>(fans.size());
            fan.folder = chip.folder;
            fan.chip = ec ? chip.folder.string() : resolved.string();
            fan.channel = found.index;
            auto number = [&](const fs::path& file) -> std::optional<double> {
                if (auto n = readNumber(file)) return static_cast<double>(*n);
                return std::nullopt;
            };
            fan.rpm = number(fan.file("fan", "_input"));
            fan.minRPM = number(fan.file("fan", "_min"));
            fan.maxRPM = number(fan.file("fan", "_max"));
            fan.hasTarget = fs::exists(fan.file("fan", "_target"), ec);
            if (fan.hasTarget) fan.target = number(fan.file("fan", "_target"));
            fan.hasEnable = fs::exists(fan.file("pwm", "_enable"), ec);
            if (fan.hasEnable) fan.enable = readNumber(fan.file("pwm", "_enable"));
            fan.duty = readNumber(fan.file("pwm"));
            fans.push_back(std::move(fan));
        }
    }
    return fans;
}

}  // namespace HwmonFans
