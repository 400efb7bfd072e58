#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include "Platform/BeneathFiles.hpp"
#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Snapshot {

namespace {

constexpr std::size_t readSize = 262144;
// Threads that hash at once, this one included: one a core up to eight; and the fewest
// files worth one more.
constexpr std::size_t mostHashingThreads = 8;
constexpr std::size_t filesPerThread = 16;

std::size_t hashingThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, mostHashingThreads);
}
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
    std::optional<BeneathFiles::Folder> folder;
    try {
        folder.emplace(root);
    } catch (const BeneathFiles::BeneathError& e) {
        throw SnapshotError(e.what());
    }
    out.manifest.resize(files.size());
    out.identities.resize(files.size());

    // The files are read and hashed by a few threads at once, each taking the next file
    // not yet taken; the first file in the list that cannot be described is the one told.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailed{files.size()};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&] {
        std::vector<char> buffer(readSize);
        for (std::size_t i = next++; i < files.size() && i < firstFailed.load(); i = next++) {
            try {
                const std::string& path = files[i];
                std::optional<std::string> target = folder->linkTarget(path);
                out.manifest[i] = target ? linkEntry(path, *target) : fileEntry(*folder, path, buffer, out.identities[i]);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (i < firstFailed.load()) {
                    firstFailed = i;
                    failure = std::current_exception();
                }
            }
        }
    };
    const std::size_t helpers = std::min<std::size_t>(hashingThreads() - 1, (files.size() - 1) / filesPerThread);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t k = 0; k < helpers; ++k) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones made and this one share the files.
    }
    work();
    for (std::thread& thread : threads) thread.join();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const BeneathFiles::BeneathError& e) {
            throw SnapshotError(e.what());
        }
    }
    return out;
}

}  // namespace Snapshot
