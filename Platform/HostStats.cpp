/*
 * Reads small kernel text files and turns them into numbers. The read functions load a file, and
 * the longer formats go to a parser that cuts the text into lines and words; text that does not
 * fit is skipped or gives an empty result, depending on the file. Processor count and memory size
 * fall back on sysconf when the files give nothing. No state is kept between calls.
 */
#include "Platform/HostStats.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>

namespace HostStats {

namespace {

namespace fs = std::filesystem;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next blank-separated word of `s`, which is advanced past it.
std::string_view nextWord(std::string_view& s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    // At the end of the text the word comes out empty, which callers take as the end of the line.
    size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

// A finite, non-negative decimal number.
std::optional<double> realNumber(std::string_view word) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: 0.5x is
    // refused rather than read as 0.5.
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    // Needed because from_chars also reads the words inf and nan.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    // Dividing first finds the overflow without causing it, and the test for 0 guards the
    // division. 2^54 times 1024 would be 2^64 and gives the maximum, while 2^54 - 1 is still
    // multiplied.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

std::optional<CpuTicks> ticksOf(std::string_view rest) {
    // Older kernels give fewer columns; the missing ones stay 0.
    CpuTicks t;
    std::uint64_t* columns[] = {&t.user, &t.nice, &t.system, &t.idle, &t.iowait, &t.irq, &t.softirq, &t.steal};
    int read = 0;
    for (std::uint64_t* column : columns) {
        std::string_view word = nextWord(rest);
        if (word.empty()) break;
        auto value = TextFile::wholeNumber<std::uint64_t>(word);
        if (!value) return std::nullopt;
        *column = *value;
        ++read;
    }
    // The columns 10 0 5 100 give idle 100 and zeros after it; 10 0 5 is too short to hold idle
    // and gives nothing.
    if (read < 4) return std::nullopt;
    return t;
}

}  // namespace

CpuStat parseCpuStat(std::string_view text) {
    CpuStat stat;
    for (std::string_view line : TextFile::lines(text)) {
        std::string_view name = nextWord(line);
        if (name == "btime") {
            stat.bootTime = TextFile::wholeNumber<std::uint64_t>(nextWord(line));
            continue;
        }
        if (name.substr(0, 3) != "cpu") continue;
        auto ticks = ticksOf(line);
        if (!ticks) continue;
        if (name == "cpu") {
            stat.all = *ticks;
            continue;
        }
        // cpu12 gives 12. The range is tested before the cast, which could otherwise change the
        // number.
        auto index = TextFile::wholeNumber<std::uint64_t>(name.substr(3));
        if (!index || *index > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) continue;
        stat.cpus.push_back(CpuLine{static_cast<int>(*index), *ticks});
    }
    return stat;
}

CpuStat readCpuStat(const fs::path& proc) {
    auto text = Files::read(proc / "stat");
    if (!text) return {};
    return parseCpuStat(*text);
}

std::optional<std::vector<int>> parseCpuList(std::string_view text) {
    constexpr std::uint64_t limit = 1u << 16;  // far above any machine; keeps a bad range small
    std::set<int> cpus;
    text = TextFile::trimmed(text);
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = TextFile::trimmed(text.substr(0, comma));
        // The last item has no comma: substr took the rest of the text, and clearing it ends the
        // loop.
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
        size_t dash = item.find('-');
        auto first = TextFile::wholeNumber<std::uint64_t>(item.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : TextFile::wholeNumber<std::uint64_t>(item.substr(dash + 1));
        // One bad item refuses the whole list. 3-1 runs backwards and 0-65536 reaches the limit,
        // which must be tested before the loop below inserts every number of the range.
        if (!first || !last || *first > *last || *last >= limit) return std::nullopt;
        for (std::uint64_t cpu = *first; cpu <= *last; ++cpu) cpus.insert(static_cast<int>(cpu));
    }
    // The set has sorted the numbers and dropped repeats: 8,0-1,1 gives 0, 1, 8.
    return std::vector<int>(cpus.begin(), cpus.end());
}

std::optional<int> onlineCpuCount(const fs::path& sys) {
    auto text = Files::read(sys / "devices/system/cpu/online");
    if (!text) return std::nullopt;
    auto list = parseCpuList(*text);
    // An empty list counts as unknown, so a caller is never told 0 processors.
    if (!list || list->empty()) return std::nullopt;
    return static_cast<int>(list->size());
}

int activeProcessorCount(const fs::path& sys) {
    if (auto count = onlineCpuCount(sys)) return *count;
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online >= 1 && online <= std::numeric_limits<int>::max() ? static_cast<int>(online) : 1;
}

CoreKinds readCoreKinds(const fs::path& sys) {
    CoreKinds kinds;
    auto atom = TextFile::readTrimmed(sys / "devices/cpu_atom/cpus");
    auto core = TextFile::readTrimmed(sys / "devices/cpu_core/cpus");
    if (!atom) return kinds;  // one kind of core: every core counts as a performance core
    auto efficiency = parseCpuList(*atom);
    if (!efficiency) return kinds;
    kinds.efficiency = std::move(*efficiency);
    if (core) {
        if (auto performance = parseCpuList(*core)) kinds.performance = std::move(*performance);
    }
    return kinds;
}

MemoryCounts parseMemInfo(std::string_view text) {
    MemoryCounts counts;
    struct Field {
        std::string_view name;
        std::uint64_t* value;
    };
    // Names are compared whole, so SwapCached does not land in Cached. The pointers aim into the
    // local counts, so the table must not outlive it.
    const Field fields[] = {
        {"MemTotal", &counts.memTotal},       {"AnonPages", &counts.anonPages},
        {"Shmem", &counts.shmem},             {"Unevictable", &counts.unevictable},
        {"SUnreclaim", &counts.sUnreclaim},   {"KernelStack", &counts.kernelStack},
        {"PageTables", &counts.pageTables},   {"Zswap", &counts.zswap},
        {"Cached", &counts.cached},           {"Buffers", &counts.buffers},
        {"SReclaimable", &counts.sReclaimable}, {"SwapTotal", &counts.swapTotal},
        {"SwapFree", &counts.swapFree},
    };
    bool haveTotal = false;
    for (std::string_view line : TextFile::lines(text)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        std::string_view rest = line.substr(colon + 1);
        // Takes the number off rest, so that the next word read is the unit: 16384 kB becomes
        // 16777216 bytes.
        auto number = TextFile::wholeNumber<std::uint64_t>(nextWord(rest));
        if (!number) continue;
        // Figures are in kibibytes where the line says "kB"; the few without a unit are counts.
        std::uint64_t bytes = nextWord(rest) == "kB" ? saturatingMultiply(*number, 1024) : *number;
        if (name == "MemAvailable") {
            counts.memAvailable = bytes;
            continue;
        }
        for (const Field& f : fields) {
            if (f.name == name) {
                *f.value = bytes;
                if (f.value == &counts.memTotal) haveTotal = true;
            }
        }
    }
    counts.failed = !haveTotal;
    return counts;
}

MemoryCounts readMemoryCounts(const fs::path& proc) {
    auto text = Files::read(proc / "meminfo");
    if (!text) return {};
    return parseMemInfo(*text);
}

std::uint64_t physicalMemory(const fs::path& proc) {
    MemoryCounts counts = readMemoryCounts(proc);
    if (!counts.failed) return counts.memTotal;
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a figure it does not know; the size is then reported as 0.
    if (pages <= 0 || pageSize <= 0) return 0;
    return saturatingMultiply(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize));
}

std::optional<std::uint64_t> readSwapOuts(const fs::path& proc) {
    auto text = Files::read(proc / "vmstat");
    if (!text) return std::nullopt;
    for (std::string_view line : TextFile::lines(*text)) {
        // The comparison has moved line past the name, so the second nextWord reads the value, a
        // count of pages and not of bytes.
        if (nextWord(line) == "pswpout") return TextFile::wholeNumber<std::uint64_t>(nextWord(line));
    }
    return std::nullopt;
}

std::optional<LoadAverages> readLoadAverages(const fs::path& proc) {
    auto text = Files::read(proc / "loadavg");
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    // Each call moves rest on, so the order of these three statements decides which average is
    // which; the fields after them are ignored.
    auto one = realNumber(nextWord(rest));
    auto five = realNumber(nextWord(rest));
    auto fifteen = realNumber(nextWord(rest));
    if (!one || !five || !fifteen) return std::nullopt;
    return LoadAverages{*one, *five, *fifteen};
}

std::optional<MemoryPressure> parseMemoryPressure(std::string_view text) {
    std::optional<double> some;
    std::optional<double> full;
    for (std::string_view line : TextFile::lines(text)) {
        std::string_view kind = nextWord(line);
        // Declared per line, so that the value of the some line cannot carry over to full. The
        // line some avg10=1.50 avg60=0.80 gives 1.50.
        std::optional<double> avg10;
        for (std::string_view word = nextWord(line); !word.empty(); word = nextWord(line)) {
            if (word.substr(0, 6) == "avg10=") avg10 = realNumber(word.substr(6));
        }
        if (kind == "some") some = avg10;
        if (kind == "full") full = avg10;
    }
    if (!some) return std::nullopt;
    // A missing full line counts as 0, whereas a missing some line has already given nothing.
    return MemoryPressure{*some, full.value_or(0)};
}

std::optional<MemoryPressure> readMemoryPressure(const fs::path& proc) {
    auto text = Files::read(proc / "pressure/memory");
    if (!text) return std::nullopt;
    return parseMemoryPressure(*text);
}

bool lowPowerMode(const HostRoots& roots) {
    // When the firmware file can be read it decides alone: balanced gives false and the saved
    // state is not looked at.
    if (auto profile = TextFile::readTrimmed(roots.sys / "firmware/acpi/platform_profile")) return *profile == "low-power";
    auto state = Files::read(roots.powerProfileState);
    if (!state) return false;
    bool inState = false;
    for (std::string_view line : TextFile::lines(*state)) {
        line = TextFile::trimmed(line);
        if (!line.empty() && line.front() == '[') {
            // A section heading switches the search on or off, so a Profile key in another section
            // is ignored. The first one under [State] decides.
            inState = line == "[State]";
            continue;
        }
        size_t equals = line.find('=');
        if (inState && equals != std::string_view::npos && TextFile::trimmed(line.substr(0, equals)) == "Profile") {
            return TextFile::trimmed(line.substr(equals + 1)) == "power-saver";
        }
    }
    return false;
}

}  // namespace HostStats
