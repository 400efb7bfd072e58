/*
 * Writes gzip-compressed tar files from a list of TarEntry values, in list order and with the
 * names as given, so that a test can describe an archive entry by entry. releaseEntries makes the
 * list of an ordinary release, which a test may change before it hands it to writeTarball.
 * Archives that cannot be opened and headers that cannot be written throw std::runtime_error.
 */
#pragma once
// Release archives made by tests (gzip tar through libarchive), with whatever entries a
// test needs, hostile ones included.

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

// The type decides which fields count: body for a regular file, symlink for AE_IFLNK. A hardlink
// that is not empty makes a regular entry a link and its body is ignored. The makers below fill
// the fields by position, so a change in their order must be made there too.
struct TarEntry {
    std::string name;
    mode_t type = AE_IFREG;
    mode_t mode = 0644;
    std::string body;      // regular files
    std::string symlink;   // AE_IFLNK
    std::string hardlink;  // a hard link to this earlier entry

    static TarEntry file(std::string name, std::string body, mode_t mode = 0644) {
        return {std::move(name), AE_IFREG, mode, std::move(body), {}, {}};
    }
    static TarEntry folder(std::string name) { return {std::move(name), AE_IFDIR, 0755, {}, {}, {}}; }
    static TarEntry link(std::string name, std::string target) { return {std::move(name), AE_IFLNK, 0777, {}, std::move(target), {}}; }
    // Keeps the type of a regular file: in tar a hard link is an entry that names an earlier one
    // and carries no data.
    static TarEntry hard(std::string name, std::string target) { return {std::move(name), AE_IFREG, 0644, {}, {}, std::move(target)}; }
    // A device, FIFO or socket.
    static TarEntry special(std::string name, mode_t type) { return {std::move(name), type, 0644, {}, {}, {}}; }
};

inline void writeTarball(const std::string& path, const std::vector<TarEntry>& entries) {
    // Frees the archive on the throwing paths too.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    // The filter and the format must be set before the file is opened. Restricted pax writes plain
    // ustar headers and adds extended ones only for entries that need them, such as those with
    // very long names.
    if (archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK || archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
        archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + path);
    for (const TarEntry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_filetype(entry.get(), e.type);
        archive_entry_set_perm(entry.get(), e.mode);
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry.get(), e.symlink.c_str());
        if (!e.hardlink.empty()) archive_entry_set_hardlink(entry.get(), e.hardlink.c_str());
        if (e.type == AE_IFCHR) archive_entry_set_rdev(entry.get(), makedev(1, 3));
        const bool body = e.type == AE_IFREG && e.hardlink.empty();
        // The size is part of the header, so it must be known before the header is written.
        // Folders, links and special files announce 0 and get no data.
        archive_entry_set_size(entry.get(), body ? static_cast<la_int64_t>(e.body.size()) : 0);
        // Anything but ARCHIVE_OK throws, warnings included, so a test does not go on with an
        // entry that was altered on the way.
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) throw std::runtime_error("cannot add " + e.name);
        if (body && !e.body.empty()) archive_write_data(a.get(), e.body.data(), e.body.size());
    }
    // Writes the end of the archive and flushes the compressor.
    archive_write_close(a.get());
}

// A release folder "<top>/" holding the program, the tool and the desktop entry with
// the identifier, versions and module level.
inline std::vector<TarEntry> releaseEntries(const std::string& version, const std::string& build,
                                            const std::string& program = "#!/bin/sh\nexit 0\n") {
    // Each entry lies under this one folder, and folders come before what they hold, so the list
    // can be unpacked from front to back.
    const std::string top = "tavrin-kelvane-" + version;
    return {
        TarEntry::folder(top),
        TarEntry::folder(top + "/bin"),
        TarEntry::file(top + "/bin/tavrin-kelvane", program, 0755),
        TarEntry::file(top + "/bin/tavvan", "#!/bin/sh\nexit 0\n", 0755),
        TarEntry::folder(top + "/share"),
        TarEntry::folder(top + "/share/applications"),
        TarEntry::file(top + "/share/applications/tavrin-kelvane.desktop",
         "[Desktop Entry]\nType=Application\nName=Tavrin Kelvane\nExec=tavrin-kelvane\n"
         "X-CFBundleIdentifier=com.plorva.TavrinVantor\nX-CFBundleShortVersionString=" + version +
             "\nX-CFBundleVersion=" + build + "\nX-TavrinModuleRequests=2\n"),
    };
}
