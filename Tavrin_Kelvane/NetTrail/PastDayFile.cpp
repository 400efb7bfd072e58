/*
 * Holds one decoded day at a time and compares key, modification time and size on each call before
 * reusing it. The returned reference is to that single slot, so a later call may change what it
 * shows.
 */
#include "Tavrin_Kelvane/NetTrail/PastDayFile.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include <system_error>
#include <utility>

PastDayFile::PastDayFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

const std::optional<NetTrailDay>& PastDayFile::day(const std::string& key) {
    const std::filesystem::path file =
        NetTrailFiles::day(key, folder_.empty() ? NetTrailFiles::days() : folder_);
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(file, ec);
    // After a failed time query the size is not asked, because a successful call would clear `ec`
    // and hide the failure.
    const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
    if (ec) {
        // Gone or unreadable: nothing to show, and nothing kept that could look current.
        filled_ = false;
        day_.reset();
        return day_;
    }
    if (filled_ && key == key_ && modified == modified_ && size == size_) return day_;
    // An empty result is kept like a decoded one, so it is not read again until the key, time or
    // size differs.
    day_ = NetTrailFiles::read<NetTrailDay>(file);
    ++reads_;
    filled_ = true;
    key_ = key;
    modified_ = modified;
    size_ = size;
    return day_;
}
