/*
 * Opens what the file tools work on and checks it by the place the kernel reports. open and
 * openForChange resolve a path through RemotePaths and then walk to its folder from "/"; item and
 * parentOf reach below that folder by descriptor. checkDenied and checkChangeable then judge the
 * kernel's path of an open descriptor and not the text that was given, which serves only for
 * messages. The remaining functions look for programs, word sizes and names, cut text by
 * characters and work out the mode of new files.
 */
#include "TermCore/Connector/RemoteFileAccess.hpp"

#include "VantorCore/Text/Utf8.hpp"
#include "VantorCore/Text/Visible.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace RemoteFileAccess {

namespace {

Opened openPlace(RemotePaths::Place place, const std::string& given) {
    Opened at{std::move(place), given, Descriptor()};
    // The folder itself is reached from "/" without a link on the way: it was resolved
    // when the paths were made, so a link there now was put in meanwhile.
    try {
        const Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        // The path is opened relative to the root descriptor, so its leading slash is dropped. The
        // folder must be absolute and not empty, as substr(1) throws on an empty string.
        at.folder = BeneathFiles::openAt(root.get(), at.place.folder.substr(1), O_PATH | O_DIRECTORY);
    } catch (const BeneathFiles::BeneathError& e) {
        // A folder that has gone is reported as an ordinary failure. Every other error, not just a
        // link on the way, is refused as outside.
        if (e.code == ENOENT || e.code == ENOTDIR) fail(given, e.code);
        throw RemotePaths::Refusal(RemotePaths::Refusal::Kind::outside, given);
    }
    return at;
}

// The descriptor's path as the kernel has it now; "" when it cannot tell.
std::string kernelPath(const Descriptor& fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
    char buffer[4096];
    // readlink adds no terminating zero, so the length comes from its result.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A regular file with an execute bit, or a link to one; `st` is the item's own status.
bool isProgram(int folder, const char* name, struct stat st) {
    // For a link the target's status replaces `st`, which is a copy, so the caller's own stays as
    // it was. A link that leads nowhere is no program.
    if (S_ISLNK(st.st_mode) && ::fstatat(folder, name, &st, 0) != 0) return false;
    return S_ISREG(st.st_mode) && executable(st.st_mode);
}

}  // namespace

Opened open(const RemotePaths& paths, const std::string& given) { return openPlace(paths.resolve(given), given); }

Opened openForChange(const RemotePaths& paths, const std::string& given, RemotePaths::Change change) {
    return openPlace(paths.resolveForChange(given, change), given);
}

Descriptor item(const Opened& at, const std::string& rest, int flags) {
    try {
        return BeneathFiles::openAt(at.folder.get(), rest.empty() ? "." : rest, flags);
    } catch (const BeneathFiles::BeneathError& e) {
        // ELOOP and EXDEV stand for a link in the way and a step out of the tree, and become
        // refusals. Other errors return an empty descriptor with errno set, which the caller must
        // read before another call changes it.
        if (e.code == ELOOP || e.code == EXDEV) throw RemotePaths::Refusal(RemotePaths::Refusal::Kind::outside, at.given);
        errno = e.code;
        return Descriptor();
    }
}

// Pairs with lastName: "a/b/c" gives the folder "a/b" here and "c" there. For a plain "c" the
// empty path makes item open the folder itself.
Descriptor parentOf(const Opened& at, const std::string& rest) {
    const size_t slash = rest.rfind('/');
    return item(at, slash == std::string::npos ? std::string() : rest.substr(0, slash), O_PATH | O_DIRECTORY);
}

std::string lastName(const std::string& rest) {
    const size_t slash = rest.rfind('/');
    return slash == std::string::npos ? rest : rest.substr(slash + 1);
}

void checkDenied(const RemotePaths& paths, const Descriptor& fd, const std::string& given) {
    const std::string path = kernelPath(fd);
    if (path.empty()) return;
    struct stat st {};
    // When the status cannot be read, denial gets a null pointer and has only the path to go by.
    const bool known = ::fstat(fd.get(), &st) == 0;
    if (std::optional<RemotePaths::Refusal::Kind> kind = paths.denial(path, known ? &st : nullptr))
        throw RemotePaths::Refusal(*kind, given);
}

void checkChangeable(const RemotePaths& paths, const Descriptor& parent, const std::string& name,
                     const std::string& given, RemotePaths::Change change, const std::function<bool()>& program) {
    std::string path = kernelPath(parent);
    if (path.empty()) return;
    // The name is joined as text because the item need not exist yet. An empty name means that the
    // parent itself is judged.
    if (!name.empty()) path += (path == "/" ? "" : "/") + name;
    if (std::optional<RemotePaths::Refusal::Kind> kind = paths.changeRefusal(path, change, program))
        throw RemotePaths::Refusal(*kind, given);
}

bool executable(mode_t mode) { return (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0; }

// A file or link answers for itself, and a folder is searched until the first program turns up.
// Links to folders inside it are not entered. A folder with more entries than the limit counts as
// holding a program, because it was not looked through whole.
bool holdsProgram(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return isProgram(folder, name.c_str(), st);
    // O_NOFOLLOW makes this fail if the folder was replaced by a link after the status above was
    // read. The search then stays beneath this descriptor.
    const Descriptor top(::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top) return false;
    // The folders still to look through, by their paths below the top: one open at a time.
    std::vector<std::string> pending{"."};
    std::size_t entries = 0;
    while (!pending.empty()) {
        const std::string below = std::move(pending.back());
        pending.pop_back();
        DIR* dir = nullptr;
        try {
            Descriptor fd = BeneathFiles::openAt(top.get(), below, O_RDONLY | O_DIRECTORY);
            // After fdopendir the stream owns the descriptor and closedir closes it, so it is
            // released here to avoid a second close. If fdopendir fails, Descriptor still closes
            // it.
            if ((dir = ::fdopendir(fd.get()))) fd.release();
        } catch (const BeneathFiles::BeneathError&) {
            // Gone or replaced by a link meanwhile: nothing of it is moved as a folder.
        }
        if (!dir) continue;
        bool found = false;
        while (const dirent* d = ::readdir(dir)) {
            const std::string entry = d->d_name;
            if (entry == "." || entry == "..") continue;
            // `entries` runs on over all the folders, so the limit holds for the whole tree and
            // not for each folder.
            if (++entries > RemoteFiles::entryLimit) {
                found = true;
                break;
            }
            // An entry that vanished since it was listed is passed over. The status is of the link
            // itself, so a link to a folder is not queued.
            if (::fstatat(::dirfd(dir), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                pending.push_back(below + "/" + entry);
            } else if (isProgram(::dirfd(dir), entry.c_str(), st)) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        if (found) return true;
    }
    return false;
}

void fail(const std::string& given, int code) { throw RemoteFiles::Failure(given + ": " + std::strerror(code)); }

// File names on disk may be any bytes, so they are made valid UTF-8 before Text::visible works on
// them.
std::string shownName(const std::string& name) { return Text::visible(Utf8::repaired(name)); }

// Units are decimal, with more places the larger the unit: 12,345 gives "12 KB" and 1,234,567
// gives "1.2 MB".
std::string sizeText(std::uint64_t bytes) {
    char text[64];
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const double b = static_cast<double>(bytes);
    if (bytes < 1'000'000) std::snprintf(text, sizeof text, "%.0f KB", b / 1e3);
    else if (bytes < 1'000'000'000) std::snprintf(text, sizeof text, "%.1f MB", b / 1e6);
    else if (bytes < 1'000'000'000'000) std::snprintf(text, sizeof text, "%.2f GB", b / 1e9);
    else std::snprintf(text, sizeof text, "%.2f TB", b / 1e12);
    return text;
}

// Changes only A to Z and does not depend on the locale. The bytes of other UTF-8 characters lie
// outside that range and stay as they are.
std::string asciiLowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::size_t codePoints(std::string_view text) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and the others begin one, so a two-byte "é"
    // counts once.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string firstCodePoints(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    // Cuts at the first byte of the character after the last wanted one, so none is split: "éa"
    // with a count of 1 is cut at byte 2. Shorter text comes back whole.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) return std::string(text.substr(0, i));
    return std::string(text);
}

mode_t newFileMode() {
    // Read, not set: umask(2) would change it for every thread for a moment.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned mask = 0;
        // The mask is octal: 0022 gives 0644 and 0077 gives 0600. If no such line can be read, the
        // 0644 below is used.
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1) return static_cast<mode_t>(0666 & ~mask);
    }
    return 0644;
}

}  // namespace RemoteFileAccess
