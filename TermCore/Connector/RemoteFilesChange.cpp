#include "TermCore/Connector/ConnectorName.hpp"
#include "TermCore/Connector/RemoteFileAccess.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

using namespace RemoteFileAccess;

namespace {

std::string parentText(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string readWhole(int fd, const std::string& given) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(given, errno);
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// Replaces `name` in `parent` with `bytes` through a new file beside it: another name of
// the old file (a hard link) keeps the old bytes, and a reader sees the old file or the new
// one whole. `unchanged` is asked just before the swap; false leaves everything as it was.
void replaceFile(int parent, const std::string& name, const std::string& bytes, mode_t mode, const std::string& given,
                 const std::function<bool()>& unchanged = {}) {
    std::string temporary;
    Descriptor fd;
    for (int tries = 0; tries < 16 && !fd; ++tries) {
        temporary = ".tavrin-" + ClaudeRemote::randomHex(8) + ".tmp";
        fd = Descriptor(::openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno != EEXIST) fail(given, errno);
    }
    if (!fd) fail(given, EEXIST);
    auto discard = [&] { ::unlinkat(parent, temporary.c_str(), 0); };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            discard();
            fail(given, code);
        }
        written += static_cast<size_t>(n);
    }
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) {
        const int code = errno;
        discard();
        fail(given, code);
    }
    if (unchanged && !unchanged()) {
        discard();
        throw RemoteFiles::Failure(given + " changed while editing: nothing was written.");
    }
    if (::renameat(parent, temporary.c_str(), parent, name.c_str()) != 0) {
        const int code = errno;
        discard();
        fail(given, code);
    }
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::set<std::string> words(const std::string& text) {
    std::set<std::string> found;
    std::string current;
    std::string_view rest(text);
    while (!rest.empty()) {
        const Utf8::Decoded d = Utf8::decodeFirst(rest);
        if (d.wellFormed && u_isalnum(static_cast<UChar32>(d.value))) {
            current.append(rest.substr(0, d.length));
        } else if (!current.empty()) {
            found.insert(std::move(current));
            current.clear();
        }
        rest.remove_prefix(d.length);
    }
    if (!current.empty()) found.insert(std::move(current));
    return found;
}

std::string trimmedSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string prefixed(const std::string& text, const char* mark) {
    std::string out;
    for (const std::string& line : splitLines(text)) out += (out.empty() ? "" : "\n") + (mark + line);
    return out;
}

}  // namespace

std::string RemoteFiles::closestLines(const std::string& old, const std::string& text) {
    std::string probe;
    for (const std::string& line : splitLines(old)) {
        if (!line.empty()) {
            probe = trimmedSpaces(line);
            break;
        }
    }
    if (probe.empty()) return "";
    const std::set<std::string> probeWords = words(probe);
    if (probeWords.empty()) return "";
    const std::vector<std::string> lines = splitLines(text);
    size_t best = 0;
    size_t bestCount = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t shared = 0;
        for (const std::string& w : words(lines[i])) shared += probeWords.count(w);
        if (shared > bestCount) {
            bestCount = shared;
            best = i;
        }
    }
    if (bestCount == 0) return "";
    std::string out;
    const size_t from = best >= 2 ? best - 2 : 0;
    const size_t to = std::min(best + 2, lines.size() - 1);
    for (size_t i = from; i <= to; ++i) out += (out.empty() ? "" : "\n") + std::to_string(i + 1) + "\t" + lines[i];
    return out;
}

std::string RemoteFiles::write(const std::string& path, const std::string& content, bool append) const {
    Opened at = RemoteFileAccess::openForChange(paths_, path);
    if (at.place.rest.empty()) throw Failure(path + " is not a regular file.");
    Descriptor parent = parentOf(at, at.place.rest);
    if (!parent) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw Failure("The folder " + parentText(at.place.path) + " does not exist: create_directory first.");
        fail(path, errno);
    }
    checkDenied(paths_, parent, path);
    const std::string name = lastName(at.place.rest);
    mode_t mode = newFileMode();
    std::string bytes = content;
    bool appended = false;
    // The item there now, itself: a link is not followed.
    const Descriptor existing(::openat(parent.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!existing && errno != ENOENT) fail(path, errno);
    if (existing) {
        struct stat st {};
        if (::fstat(existing.get(), &st) != 0) fail(path, errno);
        if (S_ISLNK(st.st_mode)) throw RemotePaths::Refusal(RemotePaths::Refusal::Kind::outside, path);
        if (!S_ISREG(st.st_mode)) throw Failure(path + " is not a regular file.");
        checkDenied(paths_, existing, path);
        mode = st.st_mode & 07777;
        if (append) {
            Descriptor old(::openat(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat now {};
            if (old && ::fstat(old.get(), &now) == 0 && S_ISREG(now.st_mode)) {
                // Only the bytes of the file judged above go into the new one.
                if (now.st_dev != st.st_dev || now.st_ino != st.st_ino)
                    throw Failure(path + " changed while writing: nothing was written.");
                bytes = readWhole(old.get(), path) + content;
                appended = true;
            }
        }
    }
    checkChangeable(paths_, parent, name, path, RemotePaths::Change::path, [&] { return executable(mode); });
    replaceFile(parent.get(), name, bytes, mode, path);
    return (appended ? "Appended " : "Wrote ") + std::to_string(content.size()) + " bytes to " + at.place.path + ".";
}

std::string RemoteFiles::edit(const std::string& path, const std::vector<Edit>& edits, bool dryRun) const {
    Opened at = RemoteFileAccess::openForChange(paths_, path);
    if (at.place.rest.empty()) throw Failure("No such file: " + path);
    Descriptor parent = parentOf(at, at.place.rest);
    if (!parent) throw Failure("No such file: " + path);
    const std::string name = lastName(at.place.rest);
    Descriptor fd(::openat(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP) throw RemotePaths::Refusal(RemotePaths::Refusal::Kind::outside, path);
        throw Failure("No such file: " + path);
    }
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0) fail(path, errno);
    if (S_ISDIR(before.st_mode)) throw Failure("No such file: " + path);
    if (!S_ISREG(before.st_mode)) throw Failure(path + " is not a regular file.");
    checkDenied(paths_, fd, path);
    checkChangeable(paths_, fd, "", path, RemotePaths::Change::path, [&] { return executable(before.st_mode); });
    if (static_cast<std::uint64_t>(before.st_size) > textLimit) {
        throw Failure(path + " is " + std::to_string(before.st_size / 1048576) +
                      " MB: edit_file changes files of at most 50 MB; use run_command.");
    }
    std::string text = readWhole(fd.get(), path);
    if (!Utf8::isValid(text)) throw Failure(path + " is not UTF-8 text: edit_file would damage it.");

    std::vector<std::string> hunks;
    for (size_t i = 0; i < edits.size(); ++i) {
        const Edit& e = edits[i];
        const std::string number = std::to_string(i + 1);
        if (e.old.empty()) throw Failure("Edit " + number + ": old_text is empty.");
        if (e.expected < 1) throw Failure("Edit " + number + ": expected_replacements must be 1 or more.");
        std::vector<size_t> found;
        for (size_t at = text.find(e.old); at != std::string::npos; at = text.find(e.old, at + e.old.size()))
            found.push_back(at);
        if (static_cast<std::int64_t>(found.size()) != e.expected) {
            std::string message = "Edit " + number + ": found " + std::to_string(found.size()) + " time(s), expected " +
                                  std::to_string(e.expected) + ". Nothing was changed.";
            if (found.empty()) {
                std::string closest = closestLines(e.old, text);
                if (!closest.empty()) message += "\nClosest lines:\n" + closest;
            }
            throw Failure(message);
        }
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(found.front()), '\n');
        std::string changed;
        size_t from = 0;
        for (size_t at : found) {
            changed.append(text, from, at - from);
            changed += e.replacement;
            from = at + e.old.size();
        }
        changed.append(text, from, std::string::npos);
        text = std::move(changed);
        hunks.push_back("@@ line " + std::to_string(line) + "\n" + prefixed(e.old, "- ") + "\n" +
                        prefixed(e.replacement, "+ "));
    }
    if (!dryRun) {
        if (beforeChange) beforeChange();
        replaceFile(parent.get(), name, text, before.st_mode & 07777, path, [&] {
            struct stat now {};
            return ::fstatat(parent.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == before.st_ino &&
                   now.st_dev == before.st_dev && now.st_size == before.st_size &&
                   now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
        });
    }
    std::string body;
    for (const std::string& h : hunks) body += (body.empty() ? "" : "\n") + h;
    return (dryRun ? std::string("Dry run, nothing written:\n") : "Edited " + at.place.path + ":\n") +
           firstCodePoints(body, answerLimit);
}

std::string RemoteFiles::createFolder(const std::string& path) const {
    Opened at = RemoteFileAccess::openForChange(paths_, path);
    Descriptor current = item(at, "", O_PATH | O_DIRECTORY);
    if (!current) fail(path, errno);
    const std::string& rest = at.place.rest;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string piece = rest.substr(start, end - start);
        checkChangeable(paths_, current, piece, path);
        if (::mkdirat(current.get(), piece.c_str(), 0777) != 0 && errno != EEXIST) fail(path, errno);
        try {
            current = BeneathFiles::openAt(current.get(), piece, O_PATH | O_DIRECTORY);
        } catch (const BeneathFiles::BeneathError& e) {
            if (e.code == ELOOP || e.code == EXDEV) throw RemotePaths::Refusal(RemotePaths::Refusal::Kind::outside, path);
            fail(path, e.code);
        }
        start = end + 1;
    }
    return "Folder " + at.place.path + " is there.";
}

std::string RemoteFiles::move(const std::string& from, const std::string& to) const {
    Opened source = RemoteFileAccess::openForChange(paths_, from);
    Opened target = RemoteFileAccess::openForChange(paths_, to, RemotePaths::Change::tree);
    if (source.place.rest.empty()) throw RemotePaths::Refusal(RemotePaths::Refusal::Kind::outside, from);
    if (target.place.rest.empty()) throw Failure(to + " exists: nothing is overwritten.");
    Descriptor sourceParent = parentOf(source, source.place.rest);
    if (!sourceParent) throw Failure("No such file: " + from);
    const std::string sourceName = lastName(source.place.rest);
    // The item itself. The path was resolved through its links: a link here now leads nowhere.
    const Descriptor moved(::openat(sourceParent.get(), sourceName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!moved || ::fstat(moved.get(), &st) != 0 || S_ISLNK(st.st_mode)) throw Failure("No such file: " + from);
    checkDenied(paths_, moved, from);
    // Whether it is or holds a program: looked at once, and only where that is refused.
    std::optional<bool> program;
    const std::function<bool()> isProgram = [&] {
        if (!program) program = holdsProgram(sourceParent.get(), sourceName);
        return *program;
    };
    checkChangeable(paths_, sourceParent, sourceName, from, RemotePaths::Change::path, isProgram);
    Descriptor targetParent = parentOf(target, target.place.rest);
    if (!targetParent) fail(to, errno);
    checkDenied(paths_, targetParent, to);
    const std::string targetName = lastName(target.place.rest);
    checkChangeable(paths_, targetParent, targetName, to, RemotePaths::Change::tree, isProgram);
    if (::fstatat(targetParent.get(), targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        throw Failure(to + " exists: nothing is overwritten.");
    if (beforeChange) beforeChange();
    // Never over something made meanwhile, a dangling link included.
    if (::renameat2(sourceParent.get(), sourceName.c_str(), targetParent.get(), targetName.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) throw Failure(to + " exists: nothing is overwritten.");
        fail(from, errno);
    }
    // Judged again where it is now: what was moved may have changed since the look, and the
    // folder it went into may have moved meanwhile. A refused move is put back.
    try {
        checkChangeable(paths_, targetParent, targetName, to, RemotePaths::Change::tree,
                        [&] { return holdsProgram(targetParent.get(), targetName); });
    } catch (const RemotePaths::Refusal&) {
        if (::renameat2(targetParent.get(), targetName.c_str(), sourceParent.get(), sourceName.c_str(), RENAME_NOREPLACE) != 0)
            throw Failure(from + " could not be put back after its move to " + to + " was refused (" +
                          std::strerror(errno) + "): it is at " + target.place.path + ".");
        throw;
    }
    return "Moved " + source.place.path + " → " + target.place.path + ".";
}
