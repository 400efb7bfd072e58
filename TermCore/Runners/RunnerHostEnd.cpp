// The end of a guest job: its outcome, the files it changed, its artefacts, and their
// delivery with the exit under the job's window.

#include "TermCore/Runners/RunnerHostEnd.hpp"

#include "Platform/BeneathFiles.hpp"
#include "VantorCore/Lending/ProjectSnapshotDigest.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/GuestLaunch.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "TermCore/Runners/RunnerHost.hpp"
#include "TermCore/Runners/RunnerWorkFolders.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace RunnerHostEnd {

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t linkMode = 0120755;

std::optional<FileStamp> stampOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec,
                     static_cast<unsigned>(st.st_mode & S_IFMT)};
}

}  // namespace

std::optional<std::string> digestOfOpen(int fd, std::int64_t limit) {
    Snapshot::Sha256 hasher;
    std::string buffer(1048576, '\0');
    std::int64_t left = limit;
    while (left > 0) {
        ssize_t n = ::read(fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hasher.update(buffer.data(), static_cast<std::size_t>(n));
        left -= n;
    }
    std::string out;
    for (const std::string& pair : ::hexString(hasher.finish())) out += pair;
    return out;
}

namespace {

std::optional<std::string> realPath(const fs::path& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

}  // namespace

std::map<std::string, FileStamp> stamps(const Snapshot::Manifest& manifest, const fs::path& work) {
    std::map<std::string, FileStamp> out;
    for (const Snapshot::ManifestEntry& e : manifest)
        if (auto s = stampOf(work / e.path)) out[e.path] = *s;
    return out;
}

std::vector<std::string> changedFiles(const Snapshot::Manifest& manifest, const std::map<std::string, FileStamp>& before,
                                      const fs::path& work) {
    std::vector<std::string> changed;
    std::optional<BeneathFiles::Folder> folder;
    try {
        folder.emplace(work);
    } catch (const BeneathFiles::BeneathError&) {
    }
    for (const Snapshot::ManifestEntry& e : manifest) {
        std::optional<FileStamp> now = stampOf(work / e.path);
        auto was = before.find(e.path);
        if (was != before.end()) {
            if (!now) {
                changed.push_back(e.path);
                continue;
            }
            if (*now == was->second) continue;
        } else if (!now) {
            continue;
        }
        bool same = false;
        if (folder) {
            if (Snapshot::isLink(e)) {
                same = RunnerWorkFolders::onDiskMatches(e, *folder);
            } else {
                try {
                    BeneathFiles::Descriptor fd = folder->openForReading(e.path);
                    same = digestOfOpen(fd.get()) == e.sha256;
                } catch (const BeneathFiles::BeneathError&) {
                }
            }
        }
        if (!same) changed.push_back(e.path);
    }
    return changed;
}

Listing listArtifacts(const std::vector<std::string>& requested, const fs::path& work) {
    Listing out;
    std::optional<std::string> root = realPath(work);
    if (!root) {
        for (const std::string& p : requested) out.skipped.push_back(p + ": no work folder");
        return out;
    }
    std::int64_t total = 0;
    const std::string overText = ": over " + std::to_string(artifactBytes / 1000000) + " MB in all";
    auto addFile = [&](const std::string& path, const std::string& source, const struct stat& st) {
        if (total + st.st_size > artifactBytes) {
            out.skipped.push_back(path + overText);
            return;
        }
        out.artifacts.push_back({path, source, st.st_size, static_cast<std::uint16_t>(st.st_mode), std::nullopt});
        total += st.st_size;
    };
    for (const std::string& p : requested) {
        struct stat st {};
        if (!Snapshot::validRelativePath(p)) {
            out.skipped.push_back(p + ": bad path");
            continue;
        }
        if (::lstat((work / p).c_str(), &st) != 0) {
            out.skipped.push_back(p + ": not found");
            continue;
        }
        std::optional<std::string> real = realPath(work / p);
        if (!real || !real->starts_with(*root + "/")) {
            out.skipped.push_back(p + ": leads out of the work folder");
            continue;
        }
        const std::string source = real->substr(root->size() + 1);  // no link left on the way
        if (::stat(real->c_str(), &st) != 0) {
            out.skipped.push_back(p + ": not found");
        } else if (S_ISREG(st.st_mode)) {
            addFile(p, source, st);
        } else if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> items;
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(*real, error); !error && it != fs::recursive_directory_iterator();
                 it.increment(error))
                items.push_back(it->path().lexically_relative(*real).string());  // its own name, never where it leads
            std::sort(items.begin(), items.end());
            for (const std::string& i : items) {
                struct stat item {};
                if (::lstat((fs::path(*real) / i).c_str(), &item) != 0) continue;
                if (S_ISREG(item.st_mode)) {
                    addFile(p + "/" + i, source + "/" + i, item);
                } else if (S_ISLNK(item.st_mode)) {
                    std::error_code linkError;
                    fs::path target = fs::read_symlink(fs::path(*real) / i, linkError);
                    if (!linkError && RunnerFiles::linkStaysInside(i, target.string()))
                        out.artifacts.push_back({p + "/" + i, source + "/" + i,
                                                 static_cast<std::int64_t>(target.string().size()), linkMode, target.string()});
                    else
                        out.skipped.push_back(p + "/" + i + ": a link out of the artefact");
                }
            }
        } else {
            out.skipped.push_back(p + ": not a file or a folder");
        }
    }
    return out;
}

RunnerOutcome outcomeOf(int status) {
    if (status == 0) return RunnerOutcome::done;
    if (status == 124) return RunnerOutcome::timedOut;
    if (status == 130 || status == 137 || status == 143) return RunnerOutcome::owner;
    return RunnerOutcome::failed;
}

}  // namespace RunnerHostEnd

void RunnerHost::finish(const std::shared_ptr<GuestJobState>& job, int status, std::vector<std::string> changed) {
    if (!job->forced && !job->cgroup.empty()) {
        // The kernel ended a program of the job at the scope's ceiling.
        std::optional<GuestLaunch::ScopeMemory> scope = GuestLaunch::scopeMemory(Cgroups::Roots{}, job->cgroup);
        std::int64_t ceiling = seams_.guestCeilingMB();
        if (scope && scope->oomKills > 0) {
            job->forced = RunnerOutcome::owner;
            job->memoryCeilingMB = ceiling >= 1 ? std::optional<std::int64_t>(ceiling) : std::nullopt;
            job->forcedReason = "a program of the job went over this Mac's memory ceiling for guest jobs";
        }
    }
    RunnerOutcome outcome = job->forced ? *job->forced : RunnerHostEnd::outcomeOf(status);
    if (!job->forced && outcome == RunnerOutcome::owner) job->forcedReason = "stopped on this Mac by its owner";
    RunnerHostEnd::Listing listing;
    if (outcome == RunnerOutcome::done || outcome == RunnerOutcome::failed || outcome == RunnerOutcome::timedOut)
        listing = RunnerHostEnd::listArtifacts(job->start.artifacts, job->work);
    endStopped(job);
    GuestJobs::remove(job->pid);
    if (!job->unit.empty()) std::thread([unit = job->unit] { GuestLaunch::killUnit(unit); }).detach();
    // What left the job's tree and still runs ends with it.
    if (!job->mark.empty()) std::thread([mark = job->mark, grace = timing_.killGrace] { endMarked(mark, grace); }).detach();
    if (!changed.empty()) {
        Snapshot::Manifest kept;
        for (const Snapshot::ManifestEntry& e : job->manifest)
            if (std::find(changed.begin(), changed.end(), e.path) == changed.end()) kept.push_back(e);
        RunnerWorkFolders::saveManifest(kept, job->repo);
    }
    RunnerJobExit exit = RunnerJobExit::made(job->id(), outcome, job->forcedReason);
    if (outcome != RunnerOutcome::owner && outcome != RunnerOutcome::lost) exit.status = status;
    {
        std::lock_guard lock(job->mutex);
        exit.outBytes = job->out.total();
        exit.errBytes = job->err.total();
    }
    exit.changed = std::move(changed);
    exit.memoryCeilingMB = job->memoryCeilingMB;
    if (job->start.paces.value_or(false) && job->pacer.pauses() > 0) {
        exit.pauses = job->pacer.pauses();
        exit.pausedSeconds = job->pacer.pausedSeconds(Clock::fromSecondsSince1970(seams_.clock()));
    }
    for (const GuestArtifact& a : listing.artifacts) exit.artifacts.push_back(a.path);
    if (!listing.skipped.empty()) exit.skipped = listing.skipped;
    job->exit = exit;
    job->artifacts = std::move(listing.artifacts);
    job->phase = GuestJobState::Phase::ended;
    job->lastLease = seams_.clock();
    VantorStore::log({Clock::now(), "remote", "runner_job_end", job->pid, job->hostName,
                      job->start.label + " \u00b7 " + std::string(rawValue(outcome))});
    sendExit(job);
    RunnerWorkFolders::writeMarker(job->repo, job->keyText, Clock::now());
    sweepNow();
}

void RunnerHost::sendExit(const std::shared_ptr<GuestJobState>& job) {
    if (!job->exit) return;
    int g = 0;
    {
        std::lock_guard lock(job->mutex);
        if (!job->channel) return;
        g = job->generation;
    }
    sendQueue_->post([job, g, exit = *job->exit, artifacts = job->artifacts] {
        const std::string stream = RunnerStream::id(job->id(), RunnerStream::Kind::art);
        std::optional<BeneathFiles::Folder> work;
        try {
            work.emplace(job->work);
        } catch (const BeneathFiles::BeneathError&) {
        }
        for (const GuestArtifact& a : artifacts) {
            // Hashed and sent from the one descriptor, so what goes is what was hashed.
            BeneathFiles::Descriptor fd;
            std::optional<std::string> digest;
            if (!a.link && work) {
                try {
                    fd = work->openForReading(a.source);
                    digest = RunnerHostEnd::digestOfOpen(fd.get(), a.size);
                    ::lseek(fd.get(), 0, SEEK_SET);
                } catch (const BeneathFiles::BeneathError&) {
                }
            }
            RunnerJobFile file{job->id(), stream, a.path, a.size, a.mode, a.link, digest};
            std::unique_lock lock(job->mutex);
            if (!job->takePlace(lock, g)) return;
            job->sendCounted(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobFile, file)), g);
            lock.unlock();
            if (a.link || !fd || a.size < 1) continue;
            std::int64_t left = a.size;
            while (left > 0) {
                std::string piece(static_cast<std::size_t>(std::min<std::int64_t>(left, RunnerStream::chunkBytes)), '\0');
                ssize_t n = ::read(fd.get(), piece.data(), piece.size());
                if (n <= 0) break;
                piece.resize(static_cast<std::size_t>(n));
                left -= n;
                lock.lock();
                if (!job->takePlace(lock, g)) return;
                job->sendCounted(Term::TermFrame::output(stream, std::move(piece)), g);
                lock.unlock();
            }
        }
        std::unique_lock lock(job->mutex);
        if (!job->takePlace(lock, g)) return;
        job->sendCounted(Term::TermFrame::control(RemotePayload::message(RemoteOp::jobExit, exit)), g,
                         [job] { job->exitSent = true; });
    });
}
