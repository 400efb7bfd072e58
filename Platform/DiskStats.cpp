#include "Platform/DiskStats.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace DiskStats {

namespace {

std::uint64_t count(std::string_view s) { return TextFile::wholeNumber<std::uint64_t>(s).value_or(0); }

// Adds without wrapping: a sum that would pass the top stays at the top.
std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::uint64_t sectorsToBytes(std::uint64_t sectors) { return sectors > UINT64_MAX / 512 ? UINT64_MAX : sectors * 512; }

}  // namespace

bool isPseudoDisk(const std::string& name) {
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md"}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

Totals read(const std::filesystem::path& procRoot, const std::filesystem::path& sysRoot) {
    Totals totals;
    auto text = Files::read(procRoot / "diskstats");
    if (!text) return totals;
    for (std::string_view line : TextFile::lines(*text)) {
        // major minor name reads merged sectors-read ms writes merged sectors-written ...
        auto f = TextFile::words(line);
        if (f.size() < 10) continue;
        std::string name(f[2]);
        if (name.empty() || name == "." || name == ".." || isPseudoDisk(name)) continue;
        // /sys/block lists whole disks only; a name with '/' appears there with '!'.
        std::string sysName = name;
        for (char& c : sysName) {
            if (c == '/') c = '!';
        }
        struct stat st {};
        if (::stat((sysRoot / "block" / sysName).c_str(), &st) != 0) continue;
        totals.readBytes = add(totals.readBytes, sectorsToBytes(count(f[5])));
        totals.writeBytes = add(totals.writeBytes, sectorsToBytes(count(f[9])));
    }
    return totals;
}

}  // namespace DiskStats
