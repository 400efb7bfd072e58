#pragma once
// One transcript opened for reading: a regular file only, opened without blocking (a pipe
// or device named like a transcript is refused at once rather than waited on), with its
// size and identity taken from the same descriptor. Closed when it goes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class TranscriptFile {
public:
    // Nothing when the file cannot be opened or is not a regular file.
    static std::optional<TranscriptFile> open(const std::filesystem::path& file);

    TranscriptFile(TranscriptFile&& other) noexcept;
    TranscriptFile& operator=(TranscriptFile&&) = delete;
    TranscriptFile(const TranscriptFile&) = delete;
    TranscriptFile& operator=(const TranscriptFile&) = delete;
    ~TranscriptFile();

    std::uint64_t size() const { return size_; }
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }

    // Appends up to `count` bytes from `offset` to `into`; the bytes appended (0 at the end
    // of the file or on an error).
    std::size_t readAt(std::uint64_t offset, std::size_t count, std::string& into) const;
    // Reads up to `count` bytes from `offset` into `into`; the bytes read (0 at the end of
    // the file or on an error).
    std::size_t readInto(std::uint64_t offset, char* into, std::size_t count) const;

private:
    TranscriptFile(int fd, std::uint64_t size, std::uint64_t device, std::uint64_t inode)
        : fd_(fd), size_(size), device_(device), inode_(inode) {}

    int fd_;
    std::uint64_t size_;
    std::uint64_t device_;
    std::uint64_t inode_;
};
