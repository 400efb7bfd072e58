// Preparing a release: the newer and signature checks, the download into the product's
// update folder, its digest, the archive's checks and the staged folder.

#include "Platform/DesktopEntry.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Signatures.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Updates/ReleaseArchive.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"
#include "VantorCore/Updates/VersionOrder.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SelfUpdate {

namespace {

// Turns a release record into a checked, unpacked folder that swap can install. prepare runs the
// whole sequence: it refuses unsuitable releases before touching the disk, takes a lock, empties
// the update folder, downloads, compares the digest, unpacks and lets verify compare the unpacked
// desktop entry with the record. Refusals are thrown as Failure, and the steps are reported
// through the caller's callback. The order matters, since each stage relies on what the one before
// it established.
constexpr size_t hashChunk = 1 << 20;

// Closes its descriptor on every way out, exceptions included. Copying is deleted because two
// owners would close the same number twice.
class ReleaseDescriptor {
public:
    explicit ReleaseDescriptor(int fd) : fd_(fd) {}
    ~ReleaseDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReleaseDescriptor(const ReleaseDescriptor&) = delete;
    ReleaseDescriptor& operator=(const ReleaseDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads errno itself, so it has to be called directly after the call that failed, before anything
// else can overwrite the value.
[[noreturn]] void failErrno(const std::string& what) { throw Failure(what + ": " + TreeRemover::reason(errno)); }

std::string sha256OfFile(const std::string& path) {
    ReleaseDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) failErrno("cannot read the download");
    Crypto::Sha256 hash;
    std::string chunk(hashChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        // A read interrupted by a signal is repeated; any other error throws, so a partly read
        // file never yields a digest.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failErrno("cannot read the download");
        if (n == 0) break;
        hash.add(std::string_view(chunk.data(), static_cast<size_t>(n)));
    }
    return hash.hex();
}

}  // namespace

// The version becomes part of a folder name here and in swap. Requiring a leading digit and
// leaving out the slash rules out names such as ".." and "1/2"; "1.4.0-rc1" passes and "v1.4" does
// not.
bool versionNamesFolder(const std::string& version) {
    if (version.empty() || version[0] < '0' || version[0] > '9') return false;
    for (char c : version) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The comparisons are exact text, not version order. A feed that gave no usable build carries "0",
// so the staged entry must then state "0" as well; a missing key reads as empty and is refused.
void verify(const std::string& staged, const Release& release, const Product& product) {
    std::optional<DesktopEntry::Entry> entry = releaseEntry(staged, product);
    if (!entry || entryValue(*entry, "X-CFBundleIdentifier") != product.bundleID) throw Failure("not " + product.name);
    if (entryValue(*entry, "X-CFBundleShortVersionString") != release.version) throw Failure("version is not " + release.version);
    if (entryValue(*entry, "X-CFBundleVersion") != release.build) throw Failure("build is not " + release.build);
}

std::string prepare(const Release& release, const Product& product, const Installed& current,
                    const std::function<void(Step)>& step, const Settings& settings, const HttpRequest::Options& http) {
    const std::optional<std::string> folder = cacheFolder(product);
    if (!folder) throw Failure("no update folder for " + product.bundleID);
    // Nothing older, and nothing that is not newer, replaces the installed copy.
    if (!isNewer(release, current.version, current.build) || AppUpdates::isNewer(current.version, release.version))
        throw Failure("not newer than the installed " + current.version + " (" + current.build + ")");
    if (!signedByMaker(release, product.bundleID, settings.keys)) throw Failure("the signature is not " + product.name + "'s");
    if (!versionNamesFolder(release.version)) throw Failure("the release's version cannot name a folder");
    const std::string head = "https://" + settings.updateHost + "/";
    if (settings.updateHost.empty() || release.url.compare(0, head.size(), head) != 0) throw Failure("bad url");

    const std::filesystem::path base = std::filesystem::path(*folder).parent_path();
    const std::string name = std::filesystem::path(*folder).filename().string();
    if (!Files::createDirectories(base, 0700)) failErrno("cannot create " + base.string());
    // The lock file lies beside the update folder, not in it, so clearing the folder leaves it
    // alone. It is held until prepare returns or throws, which covers the cleanup below too.
    std::optional<Files::FileLock> lock = Files::FileLock::tryAcquire(*folder + ".lock");
    if (!lock) throw Failure("an update is already being prepared");
    if (std::vector<std::string> problems = TreeRemover::removeTree(base, name).texts(); !problems.empty())
        throw Failure("cannot clear the update folder: " + problems.front());
    if (::mkdir(folder->c_str(), 0700) != 0) failErrno("cannot create " + *folder);

    // A release refused at any step leaves nothing in the update folder.
    std::string staged;
    try {
        step(Step::downloading);
        const std::string download = *folder + "/release.tar.gz";
        {
            // O_EXCL insists on a new file in the folder just created. The inner block closes the
            // descriptor before the file is opened again for hashing.
            ReleaseDescriptor fd(::open(download.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.get() < 0) failErrno("cannot create " + download);
            HttpRequest::Options options = http;
            // These settings override whatever the caller passed in; the rest of its options are
            // kept.
            options.httpsOnly = true;
            options.idleSeconds = 60;
            options.capSeconds = 3600;
            options.maxBody = largestDownload;
            HttpRequest::Response response;
            try {
                response = HttpRequest::download(release.url, options, fd.get());
            } catch (const HttpRequest::HttpError& e) {
                throw Failure(std::string("download: ") + e.what());
            }
            if (response.status != 200) throw Failure("download: HTTP error");
        }

        step(Step::verifying);
        // The digest is compared before the archive is looked into, so a damaged or different
        // download never reaches checkArchive or extractArchive.
        if (sha256OfFile(download) != release.sha256) throw Failure("SHA-256 does not match version.json");
        // swap reuses this name for the installed folder, and its releaseFolderName expects
        // exactly this file name, dash and version.
        const std::string top = product.fileName + "-" + release.version;
        checkArchive(download, top);
        const std::string staging = *folder + "/new";
        if (::mkdir(staging.c_str(), 0700) != 0) failErrno("cannot create " + staging);
        extractArchive(download, staging);
        staged = staging + "/" + top;
        verify(staged, release, product);
        ::unlink(download.c_str());
    } catch (...) {
        TreeRemover::removeTree(base, name);
        throw;
    }
    // Outside the try block, so an exception from this last callback leaves the staged folder in
    // place.
    step(Step::ready);
    return staged;
}

}  // namespace SelfUpdate
