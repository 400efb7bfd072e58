#pragma once
// One regular file being received beneath a root folder: its bytes go into a temporary
// file beside the destination (made exclusively, never through a link, 0600), are hashed
// on the way, and the finished file is checked for its size and digest, given the
// announced permission bits and renamed into place. Dropped while open, the temporary
// file is removed. Failures throw RunnerFiles::Refusal.

#include "Platform/BeneathFiles.hpp"
#include "Platform/Signatures.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class IncomingFile {
public:
    IncomingFile(const std::filesystem::path& root, std::string path, std::int64_t size, std::uint16_t mode,
                 std::optional<std::string> expected);
    ~IncomingFile();
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // The next bytes; true once all announced bytes are in.
    bool write(std::string_view bytes);
    // Checks and puts the file in place.
    void finish();

    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(const std::string& why);
    void discard();

    std::string path_;
    std::int64_t size_;
    std::uint16_t mode_;
    std::optional<std::string> expected_;
    BeneathFiles::Descriptor folder_;
    std::string name_;
    std::string tmp_;
    BeneathFiles::Descriptor fd_;
    Crypto::Sha256 hasher_;
    std::int64_t received_ = 0;
};
