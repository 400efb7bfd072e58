#include "Platform/DiskStats.hpp"

#include "Platform/Files.hpp"

#include <charconv>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace DiskStats {

namespace {

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

std::uint64_t count(std::string_view s) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return 0;
    return v;
}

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
    std::string_view rest = *text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // major minor name reads merged sectors-read ms writes merged sectors-written ...
        auto f = words(line);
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
