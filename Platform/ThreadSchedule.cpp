/*
 * Keeps one descriptor open on the scheduler line of the thread that constructs the reader, and
 * parses that line anew on each read. If the open fails, every read gives nothing.
 */
#include "Platform/ThreadSchedule.hpp"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace ThreadSchedule {

namespace {

// The next number of `text` after spaces; none when there is none.
std::optional<std::int64_t> number(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || value < 0) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

}  // namespace

// The runtime is parsed only to step past it: "500 200 3\n" gives 200 ns queued and 3 runs. A
// missing number stops the rest.
std::optional<Counts> parse(std::string_view text) {
    const std::optional<std::int64_t> runtime = number(text);
    const std::optional<std::int64_t> queued = runtime ? number(text) : std::nullopt;
    const std::optional<std::int64_t> runs = queued ? number(text) : std::nullopt;
    if (!runs || !(text.empty() || text.front() == '\n')) return std::nullopt;
    return Counts{std::chrono::nanoseconds(*queued), *runs};
}

// The kernel resolves thread-self at the open, so a read made from another thread still reports
// this one.
Reader::Reader() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

Reader::~Reader() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<Counts> Reader::read() const {
    if (fd_ < 0) return std::nullopt;
    char buffer[96];
    // Reading at offset 0 leaves no file position to rewind between calls.
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return std::nullopt;
    return parse(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace ThreadSchedule
