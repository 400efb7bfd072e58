/*
 * Vets a gzip tar by walking its headers without writing, then unpacks it in a second, separate
 * pass. The check works on names split into components and remembers the symbolic links met so
 * far, so that a later entry cannot pass through one. Extraction opens the file again and repeats
 * none of those tests, so it must run only after checkArchive has accepted the same archive. Both
 * passes call libarchive through a table of functions, hold its handles in owning pointers that
 * free them on a throw, and report trouble as Failure.
 */
#include "VantorCore/Updates/ReleaseArchive.hpp"

#include "VantorCore/Text/PathComponents.hpp"
#include "VantorCore/Updates/ArchiveFunctions.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace SelfUpdate {

namespace {

using Reader = std::unique_ptr<archive, decltype(ArchiveFunctions::readFree)>;
using DiskWriter = std::unique_ptr<archive, decltype(ArchiveFunctions::writeFree)>;

// The filter and the format must be enabled before the file is opened, as libarchive picks among
// the enabled ones on opening. The last argument is the read block size, 1 MiB.
Reader openArchive(const ArchiveFunctions& api, const std::string& path) {
    Reader reader(api.readNew(), api.readFree);
    if (!reader || api.readSupportFilterGzip(reader.get()) != ARCHIVE_OK ||
        api.readSupportFormatTar(reader.get()) != ARCHIVE_OK ||
        api.readOpenFilename(reader.get(), path.c_str(), 1 << 20) != ARCHIVE_OK)
        throw Failure("the archive did not open");
    return reader;
}

// The components of an entry's path, "." ones left out.
std::vector<std::string> components(std::string_view path) {
    // Dropping "." gives "./a/b" and "a/b" the same components, so both forms match the same key
    // in the set of links.
    std::vector<std::string> out;
    for (std::string_view part : Text::pathComponents(path))
        if (part != ".") out.emplace_back(part);
    return out;
}

std::string joinedPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// The components of `target` seen from the folder `from`, with ".." taken back; none
// when it climbs above the archive's root.
std::optional<std::vector<std::string>> resolved(std::vector<std::string> from, const std::string& target) {
    // Works on the text alone, without touching the disk. From {top, bin}, "../lib/x" pops bin and
    // pushes lib and x, giving {top, lib, x}; "../../../x" finds the list empty at its third ".."
    // and gives none.
    for (const std::string& part : components(target)) {
        if (part == "..") {
            if (from.empty()) return std::nullopt;
            from.pop_back();
        } else {
            from.push_back(part);
        }
    }
    return from;
}

// Compares a whole component, so "top-2/x" does not count as inside "top".
bool inside(const std::vector<std::string>& parts, const std::string& top) { return !parts.empty() && parts.front() == top; }

}  // namespace

void checkArchive(const std::string& path, const std::string& top) {
    const ArchiveFunctions& api = libarchive();
    Reader reader = openArchive(api, path);
    std::set<std::string> links;  // symbolic links met so far, as paths
    bool sawTop = false;
    std::optional<std::string> outside;  // the first entry beside the release's folder
    archive_entry* entry = nullptr;
    for (;;) {
        const int got = api.readNextHeader(reader.get(), &entry);
        if (got == ARCHIVE_EOF) break;
        // A warning still delivers a usable header, so only worse results end the check.
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) throw Failure("the archive did not open");
        const char* raw = api.entryPathname(entry);
        const std::string name = raw ? raw : "";
        const auto unsafe = [&] { return Failure("unsafe entry in the archive: " + name); };
        if (name.empty() || name.front() == '/') throw unsafe();
        const std::vector<std::string> parts = components(name);
        for (const std::string& p : parts)
            if (p == "..") throw unsafe();
        // Only remembered here and thrown after the loop, so an unsafe entry further on, or a
        // missing top folder, is reported in preference to it.
        if (!inside(parts, top) && !outside) outside = name;
        // Tests each proper prefix of the path: for top/a/b these are "top" and "top/a". The full
        // path is left out, because an entry's own name is not a way through a link.
        for (size_t n = 1; n < parts.size(); ++n)
            if (links.contains(joinedPath({parts.begin(), parts.begin() + static_cast<long>(n)}))) throw unsafe();
        const mode_t mode = api.entryMode(entry);
        const mode_t type = api.entryFiletype(entry);
        if ((mode & (S_ISUID | S_ISGID)) != 0) throw unsafe();
        // Tested before the file type, since a hard link is marked by its target and not by a type
        // of its own.
        if (const char* hard = api.entryHardlink(entry)) {
            const std::vector<std::string> target = components(hard);
            // A hard link's target is counted from the archive's root, hence the empty starting
            // folder. Requiring the resolved form to equal the plain components refuses a ".."
            // that stays inside as well: top/a/../b resolves to top/b, which differs from its four
            // components.
            if (hard[0] == '/' || !resolved({}, hard) || !inside(target, top) || *resolved({}, hard) != target) throw unsafe();
            for (size_t n = 1; n < target.size(); ++n)
                if (links.contains(joinedPath({target.begin(), target.begin() + static_cast<long>(n)}))) throw unsafe();
        } else if (type == AE_IFLNK) {
            const char* to = api.entrySymlink(entry);
            if (!to || to[0] == '/') throw unsafe();
            // A symbolic link's target is counted from the folder holding the link, so the link's
            // own name is dropped first: top/bin/x pointing to "../lib/y" resolves to top/lib/y.
            std::optional<std::vector<std::string>> target =
                resolved(std::vector<std::string>(parts.begin(), parts.end() - 1), to);
            if (!target || !inside(*target, top)) throw unsafe();
            links.insert(joinedPath(parts));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            throw unsafe();  // devices, FIFOs, sockets
        }
        // The folder needs a directory entry of its own; an archive with just top/bin/x in it
        // fails below.
        if (parts.size() == 1 && parts.front() == top && type == AE_IFDIR) sawTop = true;
        if (api.readDataSkip(reader.get()) != ARCHIVE_OK) throw Failure("the archive did not open");
    }
    if (!sawTop) throw Failure("no " + top + "/ in the archive");
    if (outside) throw Failure("unsafe entry in the archive: " + *outside);
}

void extractArchive(const std::string& path, const std::string& into) {
    const ArchiveFunctions& api = libarchive();
    Reader reader = openArchive(api, path);
    DiskWriter writer(api.writeDiskNew(), api.writeFree);
    // The entries were checked already and `into` is a fresh folder of our own; the
    // names are made absolute below it, so the writer's refusal of absolute names and of
    // links on the way (the way to `into` may have some) cannot be used.
    const int flags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                      ARCHIVE_EXTRACT_NO_OVERWRITE;
    // The flags leave out ARCHIVE_EXTRACT_OWNER, so the owners recorded in the archive are not
    // restored.
    if (!writer || api.writeDiskSetOptions(writer.get(), flags) != ARCHIVE_OK)
        throw Failure("the archive could not be extracted");
    archive_entry* entry = nullptr;
    for (;;) {
        int got = api.readNextHeader(reader.get(), &entry);
        if (got == ARCHIVE_EOF) break;
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) throw Failure("the archive did not open");
        // A null name would be undefined behaviour in this construction; checkArchive has refused
        // entries without a name.
        const std::string name = api.entryPathname(entry);
        api.entrySetPathname(entry, (into + "/" + name).c_str());
        // Hard link targets are counted from the archive's root and need the same prefix as the
        // names. Symbolic link targets stay as they are, being relative to the link's own folder.
        if (const char* hard = api.entryHardlink(entry)) api.entrySetHardlink(entry, (into + "/" + hard).c_str());
        // Unlike reading a header, a mere warning is a failure here.
        if (api.writeHeader(writer.get(), entry) != ARCHIVE_OK)
            throw Failure("the archive could not be extracted: " + name);
        if (api.entrySize(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while ((got = api.readDataBlock(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (api.writeDataBlock(writer.get(), block, size, offset) != ARCHIVE_OK)
                    throw Failure("the archive could not be extracted: " + name);
            }
            // The loop ends on any result but ARCHIVE_OK, and only the end of the entry's data is
            // a good one; anything else means the data broke off.
            if (got != ARCHIVE_EOF) throw Failure("the archive did not open");
        }
        if (api.writeFinishEntry(writer.get()) != ARCHIVE_OK) throw Failure("the archive could not be extracted: " + name);
    }
    // Closed explicitly because libarchive leaves work such as folder times and permissions until
    // then, and an error met while the owning pointer frees the writer would go unnoticed.
    if (api.writeClose(writer.get()) != ARCHIVE_OK) throw Failure("the archive could not be extracted");
}

}  // namespace SelfUpdate
