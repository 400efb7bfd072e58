/*
 * Looks up each libarchive call by name and gathers the pointers in one table. The loader can be
 * asked for any library name, while the shared accessor loads its table once and hands out the
 * same reference from then on. Load errors reach callers as this namespace's Failure.
 */
#include "VantorCore/Updates/ArchiveFunctions.hpp"

#include "Platform/RuntimeLibrary.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

namespace SelfUpdate {

ArchiveFunctions loadArchiveFunctions(const char* soname) {
    try {
        RuntimeLibrary::Library library(soname);
        ArchiveFunctions f{};
        // Each name must match its field, and the compiler does not check the text: readFree,
        // readDataSkip and writeClose have the same type, so swapped names would still build. A
        // new field in the struct needs its own line here.
        library.bind(f.readNew, "archive_read_new");
        library.bind(f.readFree, "archive_read_free");
        library.bind(f.readSupportFilterGzip, "archive_read_support_filter_gzip");
        library.bind(f.readSupportFormatTar, "archive_read_support_format_tar");
        library.bind(f.readOpenFilename, "archive_read_open_filename");
        library.bind(f.readNextHeader, "archive_read_next_header");
        library.bind(f.readDataSkip, "archive_read_data_skip");
        library.bind(f.readDataBlock, "archive_read_data_block");
        library.bind(f.writeDiskNew, "archive_write_disk_new");
        library.bind(f.writeDiskSetOptions, "archive_write_disk_set_options");
        library.bind(f.writeHeader, "archive_write_header");
        library.bind(f.writeDataBlock, "archive_write_data_block");
        library.bind(f.writeFinishEntry, "archive_write_finish_entry");
        library.bind(f.writeClose, "archive_write_close");
        library.bind(f.writeFree, "archive_write_free");
        library.bind(f.entryPathname, "archive_entry_pathname");
        library.bind(f.entrySetPathname, "archive_entry_set_pathname");
        library.bind(f.entryHardlink, "archive_entry_hardlink");
        library.bind(f.entrySetHardlink, "archive_entry_set_hardlink");
        library.bind(f.entrySymlink, "archive_entry_symlink");
        library.bind(f.entryMode, "archive_entry_mode");
        library.bind(f.entryFiletype, "archive_entry_filetype");
        library.bind(f.entrySize, "archive_entry_size");
        // The pointers in `f` outlive the local `library`, so the library has to stay loaded after
        // this scope. This comes after the last bind, so a missing function leaves by the
        // exception before it.
        library.keep();
        return f;
    } catch (const RuntimeLibrary::LoadError& error) {
        // Only LoadError is translated; any other exception passes through unchanged.
        throw Failure(error.what());
    }
}

const ArchiveFunctions& libarchive() {
    // If loading throws, the static stays uninitialised and the next call tries again. Threads
    // that arrive during the first load wait for it.
    static const ArchiveFunctions loaded = loadArchiveFunctions("libarchive.so.13");
    return loaded;
}

}  // namespace SelfUpdate
