// The incremental reader: the complete lines appended to a transcript since the last call.

#include "SessionCore/Live/LiveSessions.hpp"
#include "SessionCore/Live/TranscriptFile.hpp"
#include "VantorCore/Json/BoundedParse.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transcriptReadFile {
namespace {

constexpr std::size_t readPiece = 256U << 10;

// Finds the marked lines of `bytes` (complete lines, the last ending in a newline) in one
// pass over the piece: sixteen bytes at a time are compared with the three bytes every
// marker holds one of ("T" starts three of them, "-" and "_" stand inside the others), and
// only where one of those stands is a marker looked for. Lines without a marker, nearly all
// of a transcript, are never looked at one by one.
class MarkedLines {
public:
    explicit MarkedLines(std::string_view bytes) : bytes_(bytes) {}

    // The next line from `from` holding a marker, without its newline; empty at the end.
    std::string_view nextFrom(std::size_t& from) {
        const std::size_t hit = nextMarker(from);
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
    using Lanes = char __attribute__((vector_size(16)));

    // Bit i set when lane i of `found` (each lane all ones or all zeros) is set.
    static unsigned laneBits(const Lanes& found) {
#if defined(__SSE2__)
        return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(found)));
#else
        unsigned bits = 0;
        for (std::size_t i = 0; i < sizeof(Lanes); ++i)
            if (found[i] != 0) bits |= 1U << i;
        return bits;
#endif
    }

    // A marker that has the byte at `at` where it says: its start, or npos.
    std::size_t markerAround(std::size_t at) const {
        const auto holds = [&](std::size_t back, std::string_view marker) {
            return at >= back && at - back + marker.size() <= bytes_.size() &&
                   bytes_.compare(at - back, marker.size(), marker) == 0;
        };
        // The byte after tells most places apart before any comparison.
        const char next = at + 1 < bytes_.size() ? bytes_[at + 1] : '\0';
        switch (bytes_[at]) {
        case 'T':
            if (next != 'o' && next != 'a') break;
            if (holds(0, "TodoWrite") || holds(0, "TaskCreate") || holds(0, "TaskUpdate")) return at;
            break;
        case '-':
            if (next != 't' && next != 'p') break;
            if (holds(6, "custom-title")) return at - 6;
            if (holds(4, "last-prompt")) return at - 4;
            break;
        case '_':
            if (next != 'p') break;
            if (holds(6, "update_plan")) return at - 6;
            break;
        default: break;
        }
        return std::string_view::npos;
    }

    std::size_t nextMarker(std::size_t from) const {
        const char* data = bytes_.data();
        const std::size_t size = bytes_.size();
        std::size_t at = from;
        for (; at + sizeof(Lanes) <= size; at += sizeof(Lanes)) {
            Lanes lanes;
            std::memcpy(&lanes, data + at, sizeof lanes);
            const Lanes found = (lanes == 'T') | (lanes == '-') | (lanes == '_');
            // One bit per lane that holds one of the bytes; the lanes are then visited by
            // their bits alone. Timestamps, "tool_use_id" and the token counts put such
            // bytes in most stretches of a line, so going through all sixteen lanes each
            // time would cost more than the search itself.
            for (unsigned bits = laneBits(found); bits != 0; bits &= bits - 1)
                if (const std::size_t start = markerAround(at + static_cast<std::size_t>(__builtin_ctz(bits)));
                    start != std::string_view::npos)
                    return start;
        }
        for (; at < size; ++at)
            if (const std::size_t start = markerAround(at); start != std::string_view::npos) return start;
        return std::string_view::npos;
    }

    std::string_view bytes_;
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
}  // namespace transcriptReadFile

void LiveSessions::readNew(const std::filesystem::path& transcript, Parsed& record) {
    using namespace transcriptReadFile;
    const std::optional<TranscriptFile> file = TranscriptFile::open(transcript);
    if (!file) return;
    const bool otherFile = (record.device != 0 || record.inode != 0) &&
                           (record.device != file->device() || record.inode != file->inode());
    if (otherFile || file->size() < record.offset) record = Parsed{};
    record.device = file->device();
    record.inode = file->inode();

    // The bytes from the offset on that are read but not yet consumed (a line without its
    // newline so far), in a buffer that is only ever written by the reads.
    const std::size_t capacity = longestLine + chunkBytes;
    std::unique_ptr<char[]> buffer;
    std::size_t pending = 0;
    while (record.offset + pending < file->size()) {
        const std::uint64_t at = record.offset + pending;
        if (!buffer) buffer.reset(new char[std::min<std::uint64_t>(capacity, file->size() - record.offset)]);
        // Pieces far below the 4 MiB allowed: each is still in the processor's cache when it
        // is searched.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(readPiece, file->size() - at));
        const std::size_t got = file->readInto(at, buffer.get() + pending, want);
        if (got == 0) break;
        const void* newline = ::memrchr(buffer.get() + pending, '\n', got);
        pending += got;
        if (newline == nullptr) {
            if (pending > longestLine) {
                record.offset += pending;
                pending = 0;
            }
            continue;
        }
        const std::size_t taken = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer.get()) + 1;
        applyMarkedLines(std::string_view(buffer.get(), taken), record);
        record.offset += taken;
        pending -= taken;
        std::memmove(buffer.get(), buffer.get() + taken, pending);
    }
}
