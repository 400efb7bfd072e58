// Sending one file a lending machine asked for: announced on the job's input stream, then
// its bytes in pieces, at most a window of the job's pieces on the link at once.

#include "Platform/BeneathFiles.hpp"
#include "Platform/Clock.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/RunnerClientCore.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Up to `want` bytes, fewer only at the end of the file or on a read error.
std::string readUpTo(int fd, std::size_t want) {
    std::string piece(want, '\0');
    std::size_t have = 0;
    while (have < want) {
        ssize_t n = ::read(fd, piece.data() + have, want - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    piece.resize(have);
    return piece;
}

}  // namespace

bool RunnerClient::Core::sendFile(const Snapshot::ManifestEntry& entry, const std::shared_ptr<ClientJob>& job,
                                  const std::shared_ptr<Remote::SecureChannel>& link) {
    const std::string stream = RunnerStream::id(job->request.id, RunnerStream::Kind::input);
    RunnerJobFile file{job->request.id, stream, entry.path, entry.size, entry.mode, std::nullopt, std::nullopt};
    auto announce = [&] { link->send(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobFile, file))); };

    std::optional<BeneathFiles::Folder> root;
    try {
        root.emplace(job->root);
    } catch (const BeneathFiles::BeneathError&) {
        if (Snapshot::isLink(entry)) return false;
    }
    if (Snapshot::isLink(entry)) {
        std::optional<std::string> target;
        try {
            target = root->linkTarget(entry.path);
        } catch (const BeneathFiles::BeneathError&) {
        }
        if (!target) return false;
        file.link = target;
        announce();
        return true;
    }
    // Opened once, beneath the root and without following a link anywhere, so a file
    // swapped for a link since the manifest sends nothing of what the link leads to; and
    // it must be the very file the manifest hashed, not another renamed over its path.
    BeneathFiles::Descriptor fd;
    try {
        if (!root) return false;
        fd = root->openForReading(entry.path);
    } catch (const BeneathFiles::BeneathError&) {
        return false;
    }
    struct stat st {};
    auto hashed = job->identities.find(entry.path);
    if (::fstat(fd.get(), &st) != 0 || hashed == job->identities.end() ||
        hashed->second != Snapshot::FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)})
        return false;
    announce();
    if (entry.size < 1) return true;

    // One window for all of the job's files: the last pieces of a file are still on their
    // way when the next file starts.
    std::shared_ptr<SendWindow> window = job->window;
    auto stillOurs = [&] { return onQueue([this, job, link] { return channel == link && !job->result; }); };
    double limit = timing.runnerLease + timing.answerGrace;
    std::int64_t remaining = entry.size;
    std::string piece = readUpTo(fd.get(), static_cast<std::size_t>(std::min<std::int64_t>(remaining, RunnerStream::chunkBytes)));
    while (!piece.empty()) {
        while (!window->take(1.0)) {
            bool go = onQueue([this, job, link, limit] {
                return channel == link && !job->result && Clock::bootSeconds() - job->lastHeard <= limit;
            });
            if (!go) return false;
        }
        if (!stillOurs()) return false;
        remaining -= static_cast<std::int64_t>(piece.size());
        link->send(Term::TermFrame::input(stream, std::move(piece)), [window] { window->give(); });
        if (remaining <= 0) break;
        piece = readUpTo(fd.get(), static_cast<std::size_t>(std::min<std::int64_t>(remaining, RunnerStream::chunkBytes)));
    }
    return true;
}
