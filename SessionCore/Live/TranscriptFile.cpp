/*
 * Opens a transcript and reads it by absolute offset through one descriptor, so reads share no
 * file position and may come in any order. The checks in open run on the descriptor already held,
 * which then passes to the object and is closed by its destructor. The size stays that of the
 * opening, even if the file grows.
 */
#include "SessionCore/Live/TranscriptFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<TranscriptFile> TranscriptFile::open(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return TranscriptFile(fd, static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino));
}

TranscriptFile::TranscriptFile(TranscriptFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), device_(other.device_), inode_(other.inode_) {
    // Without this, both destructors would close the same descriptor.
    other.fd_ = -1;
}

TranscriptFile::~TranscriptFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TranscriptFile::readInto(std::uint64_t offset, char* into, std::size_t count) const {
    ssize_t got = -1;
    do {
        got = ::pread(fd_, into, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t TranscriptFile::readAt(std::uint64_t offset, std::size_t count, std::string& into) const {
    const std::size_t before = into.size();
    // Grown first so that pread can write straight into the string, then cut back to what arrived;
    // after a failed read the text is as before.
    into.resize(before + count);
    ssize_t got = -1;
    do {
        got = ::pread(fd_, into.data() + before, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    const std::size_t taken = got > 0 ? static_cast<std::size_t>(got) : 0;
    into.resize(before + taken);
    return taken;
}
