#pragma once
// A past day of the trail as its file holds it, read again only when the file changed:
// the window asks at every redraw, and the file is read only for a new day key, a new
// modification time or a new size. A missing or unreadable file gives none.

#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <filesystem>
#include <optional>
#include <string>

class PastDayFile {
public:
    // Day files are looked for in `folder` (by default the trail's days folder).
    explicit PastDayFile(std::filesystem::path folder = {});

    const std::optional<NetTrailDay>& day(const std::string& key);
    // How often a file was read and decoded.
    int reads() const { return reads_; }

private:
    std::filesystem::path folder_;
    bool filled_ = false;
    std::string key_;
    std::filesystem::file_time_type modified_{};
    std::uintmax_t size_ = 0;
    std::optional<NetTrailDay> day_;
    int reads_ = 0;
};
