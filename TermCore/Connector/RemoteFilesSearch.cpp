/*
 * Searches a folder tree by a glob on entry names, by text, or by both, and returns the hits as
 * one text. RemoteFiles::search builds a Search with either a pattern or a plain needle and starts
 * walk, which recurses over folder descriptors and hands the files that pass its checks to
 * searchFile. That reads the file and lets findText or matchLines add to hits. The hits, the entry
 * count and the stopped flag belong to the one Search, so reaching a limit in a deep folder also
 * ends the loops above it.
 */
#include "TermCore/Connector/RemoteFileAccess.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"
#include "TermCore/Connector/SkippedFolders.hpp"

#include "VantorCore/Text/Pattern.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RemoteFileAccess;

namespace {

// The steps one regular-expression match may take (about a second), so a pattern that
// backtracks without end cannot hold the search past its deadline.
constexpr std::int32_t matchSteps = 1000;
constexpr size_t hitLineLimit = 300;

// The subtraction maps A to Z onto 0 to 25 and other bytes to 26 or more, so just the capitals get
// bit 5: C is 67, 67 - 65 = 2, and 67 | 32 = 99, which is c. The length stays the same, which lets
// findText use offsets from the lowered copy in the original bytes.
void asciiLower(std::string& text) {
    for (char& c : text) c = static_cast<char>(c | ((static_cast<unsigned char>(c - 'A') < 26) << 5));
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Filled by position in RemoteFiles::search, so a field added or moved here needs the same change
// in that initializer.
struct Search {
    const RemotePaths& paths;
    std::optional<std::string> name;
    std::optional<std::string> content;
    bool caseSensitive;
    std::size_t limit;
    std::chrono::steady_clock::time_point deadline;
    std::optional<Text::Pattern> pattern;  // regular expressions and text outside ASCII
    std::string needle;                    // ASCII text, lowered unless caseSensitive
    std::vector<std::string> hits;
    std::size_t entries = 0;
    bool stopped = false;

    bool done() const { return stopped || hits.size() >= limit; }

    void walk(int folder, const std::string& path) {
        // closedir will close the descriptor given to fdopendir, while folder belongs to the
        // caller and is still needed for the calls below. Opening "." anew also gives a read
        // position of its own, which dup would share.
        Descriptor copy(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!copy) return;
        DIR* dir = ::fdopendir(copy.get());
        if (!dir) return;
        copy.release();
        while (!done()) {
            dirent* d = ::readdir(dir);
            if (!d) break;
            const std::string entry = d->d_name;
            if (entry == "." || entry == "..") continue;
            if (std::chrono::steady_clock::now() > deadline || ++entries > RemoteFiles::entryLimit) {
                stopped = true;
                break;
            }
            const std::string full = path + "/" + entry;
            // The entry's type from the folder itself where the file system gives it.
            unsigned char type = d->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_LNK) continue;
            if (type == DT_DIR) {
                if (isSkippedFolder(entry) || paths.isDenied(full)) continue;
                Descriptor sub(::openat(folder, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (sub) walk(sub.get(), full);
                continue;
            }
            // The glob meets the entry's own name, not its path, and folders do not get this far:
            // with *.log, old/a.log is found although old does not match.
            if (name && ::fnmatch(name->c_str(), entry.c_str(), caseSensitive ? 0 : FNM_CASEFOLD) != 0) continue;
            // A file with other names is judged by them too.
            struct stat st {};
            // Without a status the entry is judged by its path alone. It can still be a hit for a
            // name search, but its content is not read, since searchFile needs the status to
            // compare with.
            const bool known = ::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (paths.isDenied(full, known ? &st : nullptr)) continue;
            if (!content) {
                hits.push_back(shownName(full));
                continue;
            }
            if (known) searchFile(folder, entry, full, st);
        }
        ::closedir(dir);
    }

    // `judged`: the status of the file the paths let through; another file there now is skipped.
    void searchFile(int folder, const std::string& entry, const std::string& full, const struct stat& judged) {
        // O_NONBLOCK keeps the open of a pipe without a writer from waiting; the S_ISREG test then
        // turns the pipe away.
        Descriptor fd(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        if (st.st_dev != judged.st_dev || st.st_ino != judged.st_ino) return;
        if (static_cast<std::uint64_t>(st.st_size) > RemoteFiles::searchFileLimit) return;
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        // A read may give fewer bytes than asked for. If the file shrank, the loop ends early and
        // the resize drops the unfilled zeros.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        if (std::memchr(bytes.data(), 0, std::min<size_t>(bytes.size(), 4096))) return;
        const std::string shown = shownName(full);
        if (pattern) {
            matchLines(bytes, shown);
        } else {
            findText(bytes, shown);
        }
    }

    void hit(const std::string& shown, std::int64_t line, std::string_view text) {
        hits.push_back(shown + ":" + std::to_string(line) + ": " + firstCodePoints(Utf8::repaired(text), hitLineLimit));
    }

    // Plain ASCII text: one scan over the whole file, lines counted only up to each find.
    void findText(const std::string& bytes, const std::string& shown) {
        std::string folded;
        const std::string* haystack = &bytes;
        if (!caseSensitive) {
            folded = bytes;
            asciiLower(folded);
            haystack = &folded;
        }
        std::int64_t line = 1;
        size_t counted = 0;
        size_t from = 0;
        while (hits.size() < limit) {
            const size_t at = haystack->find(needle, from);
            if (at == std::string::npos) break;
            line += std::count(bytes.begin() + static_cast<std::ptrdiff_t>(counted), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            // Without an earlier line feed rfind gives npos, and npos + 1 wraps to 0, the start of
            // the first line. A find at 0 is kept apart because at - 1 would wrap as well.
            const size_t start = at == 0 ? 0 : bytes.rfind('\n', at - 1) + 1;
            size_t end = bytes.find('\n', at);
            if (end == std::string::npos) end = bytes.size();
            hit(shown, line, std::string_view(bytes).substr(start, end - start));
            counted = at;
            from = end;
            if (from >= bytes.size()) break;
        }
    }

    // Hands the pattern one line at a time, without its line feed, so no match spans two lines.
    // The deadline is looked at after each line, as one file may hold many slow ones.
    void matchLines(const std::string& bytes, const std::string& shown) {
        std::int64_t line = 0;
        size_t start = 0;
        // A last line feed ends the last line; no empty line follows it.
        while (start < bytes.size() && hits.size() < limit) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            ++line;
            const std::string_view text = std::string_view(bytes).substr(start, end - start);
            try {
                if (pattern->foundIn(text)) hit(shown, line, text);
            } catch (const Text::PatternTimeout&) {
                stopped = true;
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                stopped = true;
                return;
            }
            if (end == bytes.size()) break;
            start = end + 1;
        }
    }
};

}  // namespace

std::string RemoteFiles::search(const std::string& path, const std::optional<std::string>& name,
                                const std::optional<std::string>& content, bool regex, bool caseSensitive,
                                int limit) const {
    Opened at = RemoteFileAccess::open(paths_, path);
    const bool byName = name && !name->empty();
    const bool byContent = content && !content->empty();
    if (!byName && !byContent) throw Failure("Give name (a glob) or content (text to find).");
    Search search{paths_, byName ? name : std::nullopt, byContent ? content : std::nullopt, caseSensitive,
                  static_cast<std::size_t>(std::max(limit, 1)), std::chrono::steady_clock::now() + walkLimit,
                  std::nullopt, {}, {}, 0, false};
    if (byContent) {
        try {
            if (regex) {
                search.pattern.emplace(*content, Text::Pattern::Options{!caseSensitive, matchSteps});
            } else if (!caseSensitive && !isAscii(*content)) {
                // asciiLower leaves letters outside ASCII as they are, so ignoring their case
                // takes the pattern. With caseSensitive set, the same text goes to the plain byte
                // search.
                search.pattern.emplace(Text::Pattern::literal(*content), Text::Pattern::Options{true, matchSteps});
            } else {
                search.needle = *content;
                if (!caseSensitive) asciiLower(search.needle);
            }
        } catch (const Text::PatternError& e) {
            throw Failure(e.what());
        }
    }
    Descriptor folder = item(at, at.place.rest, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!folder) return "Nothing found.";
    checkDenied(paths_, folder, path);
    search.walk(folder.get(), at.place.path);

    std::string out;
    for (const std::string& h : search.hits) out += (out.empty() ? "" : "\n") + h;
    if (out.empty()) out = "Nothing found.";
    // Also added when there are exactly as many hits as the limit, since the walk ends there
    // without knowing whether more would follow.
    if (search.hits.size() >= search.limit)
        out += "\n[the first " + std::to_string(search.limit) + " hits; narrow the search]";
    if (search.stopped) out += "\n[stopped after 15 s or 100,000 entries; search a smaller folder]";
    return out.size() > answerLimit ? firstCodePoints(out, answerLimit) : out;
}
