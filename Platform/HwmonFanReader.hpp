#pragma once
// The fans of the hardware-monitoring chips read again and again, as a status asked for
// many times a second would: the attribute files stay open and each reading is one
// pread of each at offset 0 (sysfs makes the text afresh then). They are opened again
// when the chips listed under class/hwmon change, or when a file reports its device gone
// (ENODEV, ESTALE). Gives what HwmonFans::read gives. One thread at a time.

#include "Platform/HwmonFans.hpp"

#include <dirent.h>
#include <string>
#include <vector>

namespace HwmonFans {

class Reader {
public:
    explicit Reader(fs::path sysRoot);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // `identify`: each fan's chip is filled in, as HwmonFans::read does it.
    std::vector<Fan> read(bool identify);

private:
    // A fan's open files; -1 for one that is missing or cannot be read.
    struct Open {
        Fan fan;  // the parts that do not change: number, chip, channel, and which files exist
        int input = -1, min = -1, max = -1, target = -1, enable = -1, duty = -1;
    };

    std::vector<std::string> chipNames();
    void open(bool identify);
    void close();
    // False when a file's device is gone.
    bool readInto(std::vector<Fan>& out);

    fs::path sysRoot_;
    DIR* listing_ = nullptr;
    std::vector<std::string> chips_;
    std::vector<Open> fans_;
    bool opened_ = false;
    bool identified_ = false;
};

}  // namespace HwmonFans
