#pragma once
// The calls the release archives make into libarchive, bound from libarchive.so.13 when
// the first archive is opened (RuntimeLibrary), so programs that never prepare a release
// never map libarchive and its compressors and XML library. The types come from
// libarchive's own headers.

#include <archive.h>
#include <archive_entry.h>

namespace SelfUpdate {

// Names as in libarchive without the "archive_" prefix.
struct ArchiveFunctions {
    decltype(&::archive_read_new) readNew;
    decltype(&::archive_read_free) readFree;
    decltype(&::archive_read_support_filter_gzip) readSupportFilterGzip;
    decltype(&::archive_read_support_format_tar) readSupportFormatTar;
    decltype(&::archive_read_open_filename) readOpenFilename;
    decltype(&::archive_read_next_header) readNextHeader;
    decltype(&::archive_read_data_skip) readDataSkip;
    decltype(&::archive_read_data_block) readDataBlock;
    decltype(&::archive_write_disk_new) writeDiskNew;
    decltype(&::archive_write_disk_set_options) writeDiskSetOptions;
    decltype(&::archive_write_header) writeHeader;
    decltype(&::archive_write_data_block) writeDataBlock;
    decltype(&::archive_write_finish_entry) writeFinishEntry;
    decltype(&::archive_write_close) writeClose;
    decltype(&::archive_write_free) writeFree;
    decltype(&::archive_entry_pathname) entryPathname;
    decltype(&::archive_entry_set_pathname) entrySetPathname;
    decltype(&::archive_entry_hardlink) entryHardlink;
    decltype(&::archive_entry_set_hardlink) entrySetHardlink;
    decltype(&::archive_entry_symlink) entrySymlink;
    decltype(&::archive_entry_mode) entryMode;
    decltype(&::archive_entry_filetype) entryFiletype;
    decltype(&::archive_entry_size) entrySize;
};

// The functions of the library `soname`. Throws Failure ("SONAME could not be loaded:
// ...") when it cannot be opened or lacks one of them.
ArchiveFunctions loadArchiveFunctions(const char* soname);

// libarchive.so.13's functions, loaded by the first call in the process. Throws Failure.
const ArchiveFunctions& libarchive();

}  // namespace SelfUpdate
