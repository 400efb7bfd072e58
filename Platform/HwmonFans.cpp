/*
 * Lists the chips' fans and reads or writes their attributes as whole numbers. read() takes the
 * chips and channels from Hwmon::chips, opens each chip's folder once and reads its files relative
 * to that descriptor through readNumberAt(), which leaves judging the bytes to numberIn().
 * readNumber() goes the same way without a folder, and writeNumber() is the one function here that
 * changes a file.
 */
#include "Platform/HwmonFans.hpp"

#include "Platform/Hwmon.hpp"
#include "Platform/TextFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace HwmonFans {

// On channel 2, ("pwm", "_enable") gives pwm2_enable in the chip's folder, and "pwm" alone gives
// pwm2.
fs::path Fan::file(const std::string& prefix, const std::string& suffix) const {
    return folder / (prefix + std::to_string(channel) + suffix);
}

std::optional<long long> readNumberAt(int folder, const std::string& name) {
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    // An attribute is one short line; anything longer is no number.
    char buffer[64];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return numberIn(buffer, n, sizeof buffer);
}

std::optional<long long> numberIn(const char* buffer, long n, std::size_t size) {
    // The sign is tested before the cast, which would turn -1 into a huge size. With a buffer of
    // 64, 63 bytes are still read as a number and 64 give nothing, since the text may have been
    // cut.
    if (n <= 0 || static_cast<std::size_t>(n) == size) return std::nullopt;
    return TextFile::wholeNumber<long long>(TextFile::trimmed(std::string_view(buffer, static_cast<std::size_t>(n))));
}

// AT_FDCWD makes a relative path start at the working directory; an absolute path ignores it.
std::optional<long long> readNumber(const fs::path& file) { return readNumberAt(AT_FDCWD, file.string()); }

bool writeNumber(const fs::path& file, long long value) {
    int fd;
    do {
        // Without O_CREAT a missing attribute is a failure and does not become a new file.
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
    // A partial write counts as refused. close() stands first in the return below so that it runs
    // after a failed write too.
    const bool ok = written == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

std::vector<Fan> read(const fs::path& sysRoot, bool identify) {
    std::vector<Fan> fans;
    for (const Hwmon::Chip& chip : Hwmon::chips(sysRoot, false)) {
        if (chip.fans.empty()) continue;
        int folder = ::open(chip.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A chip skipped here uses up no numbers, so the fans of later chips move up.
        if (folder < 0) continue;
        std::error_code ec;
        fs::path resolved = identify ? fs::canonical(chip.folder, ec) : fs::path();
        for (const Hwmon::Fan& found : chip.fans) {
            // This leaves the inner loop only, so the folder is still closed; the same test after
            // it ends the outer loop.
            if (static_cast<int>(fans.size()) >= mostFans) break;
            Fan fan;
            // The size before the push is the next free number: 0 for the first fan, 9 for the
            // last one allowed.
            fan.id = static_cast<int>(fans.size());
            fan.folder = chip.folder;
            // When the links cannot be resolved, the unresolved folder stands in, so the field is
            // still filled.
            if (identify) fan.chip = ec ? chip.folder.string() : resolved.string();
            fan.channel = found.index;
            const std::string n = std::to_string(found.index);
            auto number = [&](const std::string& name) -> std::optional<double> {
                if (auto value = readNumberAt(folder, name)) return static_cast<double>(*value);
                return std::nullopt;
            };
            auto present = [&](const std::string& name) { return ::faccessat(folder, name.c_str(), F_OK, 0) == 0; };
            fan.rpm = number("fan" + n + "_input");
            fan.minRPM = number("fan" + n + "_min");
            fan.maxRPM = number("fan" + n + "_max");
            fan.target = number("fan" + n + "_target");
            // A file that exists but gives no number still counts as there; the extra lookup is
            // made only when the reading gave nothing.
            fan.hasTarget = fan.target || present("fan" + n + "_target");
            fan.enable = readNumberAt(folder, "pwm" + n + "_enable");
            fan.hasEnable = fan.enable || present("pwm" + n + "_enable");
            fan.duty = readNumberAt(folder, "pwm" + n);
            fans.push_back(std::move(fan));
        }
        ::close(folder);
        if (static_cast<int>(fans.size()) >= mostFans) break;
    }
    return fans;
}

}  // namespace HwmonFans
