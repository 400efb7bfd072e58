#include "TermCore/Runners/IncomingFile.hpp"

#include "Platform/TreeRemover.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "TermCore/Runners/WorkBeside.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pieces smaller than this are hashed after their writing: handing them over costs more.
constexpr std::size_t hashedBesideFrom = 32768;

}  // namespace

IncomingFile::IncomingFile(const std::filesystem::path& root, std::string path, std::int64_t size, std::uint16_t mode,
                           std::optional<std::string> expected)
    : path_(std::move(path)), size_(size), mode_(mode), expected_(std::move(expected)) {
    if (size_ < 0) throw RunnerFiles::Refusal(path_ + ": bad size");
    folder_ = RunnerFiles::folderFor(path_, root);
    name_ = RunnerFiles::lastPiece(path_);
    RunnerFiles::checkNotFolder(path_, folder_.get(), name_);
    tmp_ = RunnerFiles::temporaryName();
    int fd = ::openat(folder_.get(), tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw RunnerFiles::Refusal(path_ + ": cannot write (" + TreeRemover::reason(errno) + ")");
    fd_ = BeneathFiles::Descriptor(fd);
}

IncomingFile::~IncomingFile() { discard(); }

void IncomingFile::discard() {
    if (!fd_) return;
    fd_ = BeneathFiles::Descriptor();
    ::unlinkat(folder_.get(), tmp_.c_str(), 0);
}

void IncomingFile::fail(const std::string& why) {
    discard();
    throw RunnerFiles::Refusal(path_ + ": " + why);
}

bool IncomingFile::write(std::string_view bytes) {
    if (!fd_) throw RunnerFiles::Refusal(path_ + ": already closed");
    if (static_cast<std::int64_t>(bytes.size()) > size_ - received_) fail("more bytes than its size");
    auto writeAll = [&] {
        std::size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = ::write(fd_.get(), bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail("write failed (" + TreeRemover::reason(n < 0 ? errno : EIO) + ")");
            at += static_cast<std::size_t>(n);
        }
    };
    // A large piece is hashed beside its writing; a failed write discards the file anyway.
    if (bytes.size() >= hashedBesideFrom) WorkBeside::together([&] { hasher_.add(bytes); }, writeAll);
    else {
        writeAll();
        hasher_.add(bytes);
    }
    received_ += static_cast<std::int64_t>(bytes.size());
    return received_ == size_;
}

void IncomingFile::finish() {
    if (!fd_) throw RunnerFiles::Refusal(path_ + ": already closed");
    if (received_ != size_) fail(std::to_string(received_) + " of " + std::to_string(size_) + " bytes");
    std::string digest = hasher_.hex();
    if (expected_ && *expected_ != digest) fail("the SHA-256 differs from the manifest");
    ::fchmod(fd_.get(), mode_ & 0777);
    fd_ = BeneathFiles::Descriptor();
    if (::renameat(folder_.get(), tmp_.c_str(), folder_.get(), name_.c_str()) != 0) {
        ::unlinkat(folder_.get(), tmp_.c_str(), 0);
        throw RunnerFiles::Refusal(path_ + ": cannot put it in place");
    }
}
