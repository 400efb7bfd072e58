#include "VantorCore/Store/ActionLog.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Store/AppendLine.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace VantorStore {

namespace {

// Decodes the non-empty lines of `text`, skipping the ones that do not decode, and
// returns them newest first.
std::vector<Action> decodeLines(const std::vector<std::string_view>& lines) {
    std::vector<Action> out;
    out.reserve(lines.size());
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (auto action = Json::fromJson<Action>(*it, Json::Form::store)) out.push_back(std::move(*action));
    }
    return out;
}

// The last `bytes` bytes of a regular file (all of it when it is shorter); absent when it
// is missing, unreadable or not a regular file. Opening never blocks on a pipe.
std::optional<std::string> lastBytes(const fs::path& file, std::uint64_t bytes) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    std::uint64_t from = size > bytes ? size - bytes : 0;
    std::string data;
    data.resize(static_cast<size_t>(size - from));
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

}  // namespace

fs::path actionsFile() { return directory() / "actions.jsonl"; }

void log(const Action& action) { appendAction(actionsFile(), action); }

void appendAction(const fs::path& file, const Action& action) {
    Files::createDirectories(file.parent_path(), 0700);
    std::optional<std::string> line = Json::toJson(action, Json::Form::store);
    if (!line) return;
    *line += '\n';
    // A pipe in the log's place never holds up the caller: without a reader the open
    // fails, and a full pipe fails the write.
    // The log holds what agents and the assistant did, their commands among it: this
    // user's only, an older log readable by others made so too.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ::fchmod(fd, st.st_mode & 0700);
    appendLine(fd, *line);
    ::close(fd);
}

std::vector<Action> tailActions(std::uint64_t bytes) { return tailActions(actionsFile(), bytes); }

std::vector<Action> tailActions(const fs::path& file, std::uint64_t bytes) {
    std::optional<std::string> data = lastBytes(file, bytes);
    if (!data) return {};
    std::string text = Utf8::repaired(*data);
    return decodeLines(TextFile::lines(text));
}

std::vector<Action> recentActions(int count) { return recentActions(actionsFile(), count); }

std::vector<Action> recentActions(const fs::path& file, int count) {
    if (count <= 0) return {};
    std::optional<std::string> text = Files::read(file);
    if (!text && errno == EFBIG) {
        // A log grown past what is read whole still answers from its newest lines: its
        // last part, without the line that part cuts into.
        text = lastBytes(file, Files::largestRead);
        if (text) text->erase(0, std::min(text->size(), text->find('\n') + 1));
    }
    if (!text || !Utf8::isValid(*text)) return {};
    std::vector<std::string_view> lines = TextFile::lines(*text);
    size_t keep = std::min(lines.size(), static_cast<size_t>(count));
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
    return decodeLines(lines);
}

std::vector<Action> newestActions(int count) { return newestActions(actionsFile(), count); }

std::vector<Action> newestActions(const fs::path& file, int count) {
    if (count <= 0) return {};
    // A line of the log is a few hundred bytes: one small read from the end usually holds
    // them all; a longer one is read again with four times the room.
    for (std::uint64_t budget = 4096;; budget *= 4) {
        std::optional<std::string> data = lastBytes(file, budget);
        if (!data) return {};
        const bool whole = data->size() < budget;
        std::string_view text = *data;
        // The first line may be cut by the budget.
        if (!whole) text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
        std::vector<std::string_view> lines = TextFile::lines(text);
        if (!whole && lines.size() < static_cast<size_t>(count) && budget < Files::largestRead) continue;
        const size_t keep = std::min(lines.size(), static_cast<size_t>(count));
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
        std::erase_if(lines, [](std::string_view line) { return !Utf8::isValid(line); });
        return decodeLines(lines);
    }
}

}  // namespace VantorStore
