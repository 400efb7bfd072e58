/*
 * Keeps the fans' attribute files open between readings, so that a reading costs one directory
 * listing and one pread for each open file. read() compares the chip names with those of the last
 * opening, has open() rebuild fans_ when needed, and readInto() then puts fresh numbers into
 * copies of the stored fans. If a device is gone, everything is opened and read once more, and
 * that second result stands whatever it holds.
 */
#include "Platform/HwmonFanReader.hpp"

#include "Platform/Hwmon.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace HwmonFans {

namespace {

int openAt(int folder, const std::string& name) {
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(int& fd) {
    if (fd >= 0) ::close(fd);
    // With -1 left behind, a second close cannot hit a descriptor number that has since been given
    // to another file.
    fd = -1;
}

// The file's number read afresh; false in `alive` when its device is gone.
std::optional<long long> reread(int fd, bool& alive) {
    if (fd < 0) return std::nullopt;
    char buffer[64];
    ssize_t n;
    do {
        n = ::pread(fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    // `alive` is only ever lowered here, so one flag can gather the outcome of many files.
    if (n < 0 && (errno == ENODEV || errno == ESTALE)) alive = false;
    return numberIn(buffer, n, sizeof buffer);
}

std::optional<double> asDouble(std::optional<long long> value) {
    if (value) return static_cast<double>(*value);
    return std::nullopt;
}

}  // namespace

Reader::Reader(fs::path sysRoot) : sysRoot_(std::move(sysRoot)) {}

Reader::~Reader() {
    close();
    if (listing_) ::closedir(listing_);
}

std::vector<std::string> Reader::chipNames() {
    std::vector<std::string> names;
    // The listing stays open across close() and open(). A failed opendir gives an empty list and
    // is tried again at the next call.
    if (!listing_) listing_ = ::opendir((sysRoot_ / "class/hwmon").c_str());
    if (!listing_) return names;
    ::rewinddir(listing_);
    while (const dirent* entry = ::readdir(listing_)) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    // readdir promises no order; unsorted, an unchanged set of chips could compare as changed.
    std::sort(names.begin(), names.end());
    return names;
}

void Reader::close() {
    for (Open& f : fans_) {
        for (int* fd : {&f.input, &f.min, &f.max, &f.target, &f.enable, &f.duty}) closeFile(*fd);
    }
    fans_.clear();
    opened_ = false;
}

void Reader::open(bool identify) {
    close();
    // The fans as a full read finds them, then their files kept open.
    for (Fan& fan : HwmonFans::read(sysRoot_, identify)) {
        Open f;
        // A fan whose folder does not open is still stored, with every descriptor at -1, so its
        // numbers read as absent and the fan count stays the same.
        int folder = ::open(fan.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            const std::string n = std::to_string(fan.channel);
            f.input = openAt(folder, "fan" + n + "_input");
            f.min = openAt(folder, "fan" + n + "_min");
            f.max = openAt(folder, "fan" + n + "_max");
            f.target = openAt(folder, "fan" + n + "_target");
            f.enable = openAt(folder, "pwm" + n + "_enable");
            f.duty = openAt(folder, "pwm" + n);
            ::close(folder);
        }
        f.fan = std::move(fan);
        fans_.push_back(std::move(f));
    }
    opened_ = true;
    identified_ = identify;
}

bool Reader::readInto(std::vector<Fan>& out) {
    bool alive = true;
    out.clear();
    for (const Open& f : fans_) {
        // hasTarget, hasEnable and the identity come from the last opening; the six numbers below
        // are replaced.
        Fan fan = f.fan;
        fan.rpm = asDouble(reread(f.input, alive));
        fan.minRPM = asDouble(reread(f.min, alive));
        fan.maxRPM = asDouble(reread(f.max, alive));
        fan.target = asDouble(reread(f.target, alive));
        fan.enable = reread(f.enable, alive);
        fan.duty = reread(f.duty, alive);
        out.push_back(std::move(fan));
    }
    return alive;
}

std::vector<Fan> Reader::read(bool identify) {
    std::vector<std::string> chips = chipNames();
    if (!opened_ || chips != chips_ || (identify && !identified_)) {
        // These names were listed before the opening, so a chip that appears meanwhile makes the
        // next comparison differ.
        chips_ = std::move(chips);
        open(identify);
    }
    std::vector<Fan> out;
    if (readInto(out)) return out;
    open(identify);
    readInto(out);
    return out;
}

}  // namespace HwmonFans
