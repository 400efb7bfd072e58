// The incremental reader: the complete lines appended to a transcript since the last call.

#include "SessionCore/Live/LiveSessions.hpp"
#include "SessionCore/Live/TranscriptFile.hpp"
#include "VantorCore/Json/BoundedParse.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// Only lines holding one of these are parsed: nothing else changes a record.
constexpr std::array<std::string_view, 6> markers{"custom-title", "last-prompt", "update_plan",
                                                  "TodoWrite",    "TaskCreate",  "TaskUpdate"};

// Finds the marked lines of `bytes` (complete lines, the last ending in a newline) by
// searching the markers through the whole piece rather than line by line: lines without a
// marker, nearly all of a transcript, are never looked at one by one.
class MarkedLines {
public:
    explicit MarkedLines(std::string_view bytes) : bytes_(bytes) {
        for (std::size_t i = 0; i < markers.size(); ++i) next_[i] = find(markers[i], 0);
    }

    // The next line from `from` holding a marker, without its newline; empty at the end.
    std::string_view nextFrom(std::size_t& from) {
        std::size_t hit = std::string_view::npos;
        for (std::size_t i = 0; i < markers.size(); ++i) {
            if (next_[i] != std::string_view::npos && next_[i] < from) next_[i] = find(markers[i], from);
            hit = std::min(hit, next_[i]);
        }
        if (hit == std::string_view::npos) {
            from = bytes_.size();
            return {};
        }
        const std::size_t newlineBefore = hit == 0 ? std::string_view::npos : bytes_.rfind('\n', hit - 1);
        const std::size_t lineStart = newlineBefore == std::string_view::npos ? 0 : newlineBefore + 1;
        const std::size_t lineEnd = bytes_.find('\n', hit);
        from = lineEnd + 1;
        return bytes_.substr(lineStart, lineEnd - lineStart);
    }

private:
    std::size_t find(std::string_view marker, std::size_t from) const {
        const void* at = ::memmem(bytes_.data() + from, bytes_.size() - from, marker.data(), marker.size());
        return at == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(at) - bytes_.data());
    }

    std::string_view bytes_;
    std::array<std::size_t, markers.size()> next_;
};

void applyMarkedLines(std::string_view lines, LiveSessions::Parsed& record) {
    MarkedLines marked(lines);
    std::size_t from = 0;
    while (from < lines.size()) {
        const std::string_view line = marked.nextFrom(from);
        if (line.empty()) break;
        // A line longer than a run that is skipped unread is skipped too, wherever its
        // newline fell among the pieces read.
        if (line.size() > LiveSessions::longestLine) continue;
        const nlohmann::json entry = Json::parsedOrDiscarded(line);
        if (entry.is_object()) LiveSessions::apply(entry, record);
    }
}

}  // namespace

void LiveSessions::readNew(const std::filesystem::path& transcript, Parsed& record) {
    const std::optional<TranscriptFile> file = TranscriptFile::open(transcript);
    if (!file) return;
    const bool otherFile = (record.device != 0 || record.inode != 0) &&
                           (record.device != file->device() || record.inode != file->inode());
    if (otherFile || file->size() < record.offset) record = Parsed{};
    record.device = file->device();
    record.inode = file->inode();

    // The bytes from the offset on that are read but not yet consumed: a line without its
    // newline so far.
    std::string pending;
    while (record.offset + pending.size() < file->size()) {
        const std::uint64_t at = record.offset + pending.size();
        const std::size_t before = pending.size();
        const std::size_t got =
            file->readAt(at, static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, file->size() - at)), pending);
        if (got == 0) break;
        const void* newline = ::memrchr(pending.data() + before, '\n', got);
        if (newline == nullptr) {
            if (pending.size() > longestLine) {
                record.offset += pending.size();
                pending.clear();
            }
            continue;
        }
        const std::size_t taken = static_cast<std::size_t>(static_cast<const char*>(newline) - pending.data()) + 1;
        applyMarkedLines(std::string_view(pending).substr(0, taken), record);
        record.offset += taken;
        pending.erase(0, taken);
    }
}
