/*
 * Finds a process's control group and reads its out-of-memory counts. groupOf() turns a pid into a
 * group path, open() gives a descriptor for that group's memory.events, which the caller must
 * close, and read() hands its text to parse(). Reading at offset 0 lets one descriptor serve again
 * and again.
 */
#include "Platform/MemoryEvents.hpp"

#include "Platform/Files.hpp"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace MemoryEvents {

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text is an error to from_chars, and trailing characters are refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Counts> parse(std::string_view text) {
    std::optional<std::uint64_t> oom, oomKill;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        std::string_view key = line.substr(0, blank);
        // The whole key is compared, so an "oom_kill" line is not taken for "oom".
        if (key == "oom") oom = number(line.substr(blank + 1));
        else if (key == "oom_kill") oomKill = number(line.substr(blank + 1));
    }
    // One count alone is not reported as if the other were zero.
    if (!oom || !oomKill) return std::nullopt;
    return Counts{*oom, *oomKill};
}

std::optional<std::string> groupOf(const fs::path& procRoot, std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<std::string> text = Files::read(procRoot / std::to_string(pid) / "cgroup");
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // "0::" marks the cgroup v2 line; lines of v1 hierarchies are passed over. "0::/a/b" gives
        // "/a/b".
        if (!line.starts_with("0::")) continue;
        std::string_view group = line.substr(3);
        // A removed group is shown with this mark; its counts cannot be read any more.
        if (!group.starts_with('/') || group.ends_with(" (deleted)")) return std::nullopt;
        // The added slash lets a closing ".." be found too: "/a/.." is searched as "/a/../". Such
        // a part could lead outside the cgroup root.
        for (std::string_view part : {"/../", "/./"})
            if (std::string(group).append("/").find(part) != std::string::npos) return std::nullopt;
        return std::string(group);
    }
    return std::nullopt;
}

int open(const fs::path& cgroupRoot, const std::string& group) {
    // The group starts with a slash, and joined as it is it would replace cgroupRoot.
    fs::path file = cgroupRoot / fs::path(group).relative_path() / "memory.events";
    return ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

std::optional<Counts> read(int fd) {
    // Accepts the -1 of a failed open().
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return std::nullopt;
    return parse(std::string_view(buffer, static_cast<size_t>(got)));
}

}  // namespace MemoryEvents
