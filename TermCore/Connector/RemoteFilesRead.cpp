#include "TermCore/Connector/RemoteFileAccess.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RemoteFileAccess;

namespace {

constexpr size_t chunkSize = 1 << 20;
// The longest line a page needs whole: answerLimit characters of at most 4 bytes each.
constexpr size_t keptLineBytes = RemoteFiles::answerLimit * 4 + 4;

std::optional<std::string> imageType(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    const std::string ext = asciiLowered(path.substr(dot + 1));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    return std::nullopt;
}

std::string withoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// `text` between single quotes for a shell, a quote inside written as '\''.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Reads the whole of a small file.
std::string readAll(int fd, const std::string& given, std::uint64_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(given, errno);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Calls `line(number, bytes, whole)` for each line of the file in order, streamed in
// chunks; a line longer than keptLineBytes comes with its first bytes only (whole false).
// `line` returns false to stop. Gives the number of lines read.
template <class Line> std::int64_t eachLine(int fd, const std::string& given, Line&& line) {
    std::vector<char> chunk(chunkSize);
    std::string partial;
    bool partialWhole = true;
    std::int64_t number = 0;
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(given, errno);
        if (n == 0) break;
        at += n;
        const char* p = chunk.data();
        const char* end = p + n;
        while (p < end) {
            const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = feed ? feed : end;
            const size_t room = keptLineBytes > partial.size() ? keptLineBytes - partial.size() : 0;
            const size_t piece = static_cast<size_t>(stop - p);
            partial.append(p, std::min(piece, room));
            if (piece > room) partialWhole = false;
            if (!feed) break;
            if (!line(++number, partial, partialWhole)) return number;
            partial.clear();
            partialWhole = true;
            p = feed + 1;
        }
    }
    if (!partial.empty() || !partialWhole) line(++number, partial, partialWhole);
    return number;
}

std::string isoDate(std::time_t seconds) {
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace

RemoteFiles::Content RemoteFiles::read(const std::string& path, std::int64_t offset, std::int64_t limit,
                                       bool numbered) const {
    Opened at = RemoteFileAccess::open(paths_, path);
    // Non-blocking and without following a link: a pipe or a device never holds the call.
    Descriptor fd = item(at, at.place.rest, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) throw Failure("No such file: " + path);
        fail(path, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(path, errno);
    if (S_ISDIR(st.st_mode)) throw Failure(path + " is a folder: use list_directory.");
    if (!S_ISREG(st.st_mode)) throw Failure(path + " is not a regular file.");
    checkDenied(paths_, fd, path);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::string& resolved = at.place.path;

    if (std::optional<std::string> mime = imageType(resolved)) {
        if (size > imageLimit) {
            throw Failure("The image is " + std::to_string(size / 1024) +
                          " KB; at most 683 KB go through. Make a smaller copy in an allowed folder first, e.g. "
                          "run_command `convert " + quoted(resolved) + " -resize '1600x1600>' " +
                          quoted(withoutExtension(resolved) + "-small.jpg") + "`.");
        }
        return Content{Content::Kind::image, readAll(fd.get(), path, size), *mime};
    }
    if (size > textLimit) {
        throw Failure(path + " is " + std::to_string(size / 1048576) +
                      " MB: read parts of it with run_command (head, tail, grep).");
    }
    const std::string head = readAll(fd.get(), path, std::min<std::uint64_t>(size, 8192));
    if (head.find('\0') != std::string::npos) {
        throw Failure(path + " is a binary file (" + std::to_string(size) + " bytes).");
    }

    // First the lines are counted, then the page is read: only the page is kept.
    const std::int64_t total = eachLine(fd.get(), path, [](std::int64_t, const std::string&, bool) { return true; });
    std::int64_t first = offset < 0 ? std::max<std::int64_t>(total + offset + 1, 1) : std::max<std::int64_t>(offset, 1);
    const std::int64_t count = std::max<std::int64_t>(limit, 1);
    std::int64_t last = std::min(first + count - 1, total);
    if (total == 0 && first == 1) return Content{Content::Kind::text, "", ""};
    if (first > total) {
        return Content{Content::Kind::text,
                       "[" + path + ": " + std::to_string(total) + " lines; nothing at line " + std::to_string(first) + "]",
                       ""};
    }
    std::string answer;
    size_t length = 0;
    eachLine(fd.get(), path, [&](std::int64_t number, const std::string& bytes, bool) {
        if (number < first) return true;
        if (number > last) return false;
        std::string entry = Utf8::repaired(bytes);
        if (numbered) entry = std::to_string(number) + "\t" + entry;
        const size_t entryLength = codePoints(entry);
        if (answer.empty() && entryLength >= answerLimit) {
            answer = firstCodePoints(entry, answerLimit) + "\n[line " + std::to_string(number) + " cut at " +
                     std::to_string(answerLimit) + " characters]\n";
            last = number;
            return false;
        }
        if (length + entryLength + 1 > answerLimit) {
            last = number - 1;
            return false;
        }
        answer += entry;
        answer += '\n';
        length += entryLength + 1;
        return true;
    });
    if (first > 1 || last < total) {
        answer += "[lines " + std::to_string(first) + "–" + std::to_string(last) + " of " + std::to_string(total);
        if (last < total) answer += "; next: offset " + std::to_string(last + 1);
        answer += "]";
    }
    return Content{Content::Kind::text, std::move(answer), ""};
}

std::string RemoteFiles::info(const std::string& path) const {
    Opened at = RemoteFileAccess::open(paths_, path);
    // The item itself: a link is described, not followed.
    Descriptor fd = item(at, at.place.rest, O_PATH | O_NOFOLLOW);
    if (!fd) fail(path, errno);
    checkDenied(paths_, fd, path);
    struct statx sx {};
    if (::statx(fd.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        fail(path, errno);
    const mode_t type = sx.stx_mode & S_IFMT;
    std::string out = "path: " + at.place.path;
    out += std::string("\ntype: ") + (type == S_IFDIR ? "folder" : type == S_IFLNK ? "link" : "file");
    out += "\nsize: " + sizeText(sx.stx_size);
    if (sx.stx_mask & STATX_BTIME) out += "\ncreated: " + isoDate(static_cast<std::time_t>(sx.stx_btime.tv_sec));
    if (sx.stx_mask & STATX_MTIME) out += "\nmodified: " + isoDate(static_cast<std::time_t>(sx.stx_mtime.tv_sec));
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(sx.stx_mode & 07777));
    out += std::string("\npermissions: ") + mode;
    return out;
}
