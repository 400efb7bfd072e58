#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include "Platform/BeneathFiles.hpp"
#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Snapshot {

namespace {

constexpr std::size_t readSize = 1048576;
constexpr std::uint16_t linkEntryMode = linkMode | 0755;

std::string hex(const Digest& digest) {
    std::string out;
    for (const std::string& pair : hexString(digest)) out += pair;
    return out;
}

ManifestEntry linkEntry(const std::string& path, const std::string& target) {
    return {path, static_cast<std::int64_t>(target.size()), linkEntryMode, sha256Hex(target)};
}

ManifestEntry fileEntry(const BeneathFiles::Folder& root, const std::string& path, std::vector<char>& buffer,
                        FileIdentity& identity) {
    // Attributes and content come from the one open descriptor, so both describe the
    // same file even when the path is replaced meanwhile.
    BeneathFiles::Descriptor file = root.openForReading(path);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw SnapshotError(path + ": " + std::strerror(errno));
    identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    Sha256 hasher;
    for (;;) {
        ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SnapshotError(path + ": " + std::strerror(errno));
        if (n == 0) break;
        hasher.update(buffer.data(), static_cast<std::size_t>(n));
    }
    return {path, static_cast<std::int64_t>(st.st_size), static_cast<std::uint16_t>(st.st_mode & 07777), hex(hasher.finish())};
}

}  // namespace

Manifest manifest(const std::string& root, const std::vector<std::string>& files) {
    return described(root, files).manifest;
}

Described described(const std::string& root, const std::vector<std::string>& files) {
    Described out;
    if (files.empty()) return out;
    std::vector<char> buffer(readSize);
    try {
        const BeneathFiles::Folder folder(root);
        out.manifest.reserve(files.size());
        out.identities.reserve(files.size());
        for (const std::string& path : files) {
            FileIdentity identity;
            std::optional<std::string> target = folder.linkTarget(path);
            out.manifest.push_back(target ? linkEntry(path, *target) : fileEntry(folder, path, buffer, identity));
            out.identities.push_back(identity);
        }
    } catch (const BeneathFiles::BeneathError& e) {
        throw SnapshotError(e.what());
    }
    return out;
}

}  // namespace Snapshot
