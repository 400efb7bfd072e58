#pragma once
// One guest job of the runner host. The fields above `mutex` belong to the host's queue;
// those below it are shared with the threads that read the command's output and deliver
// the end, and are read and written under `mutex` only.

#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/Wire/RunnerRecords.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/IncomingFile.hpp"
#include "TermCore/Runners/OutputRing.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "VantorCore/Lending/GuestPacer.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

// The look of one work-folder item as lstat gives it.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtime = 0, mnsec = 0, ctime = 0, cnsec = 0;
    unsigned type = 0;
    bool operator==(const FileStamp&) const = default;
};

// One artefact to send back.
struct GuestArtifact {
    std::string path;  // as the sending machine sees it
    std::string source;  // relative to the work folder
    std::int64_t size = 0;
    std::uint16_t mode = 0;
    std::optional<std::string> link;
};

struct GuestJobState : std::enable_shared_from_this<GuestJobState> {
    enum class Phase { receiving, running, ended };

    RunnerJobStart start;
    std::string key;       // the sending device's static key, raw
    std::string keyText;   // its base64url text
    std::string hostName;  // the sending device's name
    std::filesystem::path repo, work;
    Snapshot::Manifest manifest;
    std::map<std::string, Snapshot::ManifestEntry> entries;
    std::set<std::string> need, received;
    std::unique_ptr<IncomingFile> incoming;
    std::vector<RunnerFiles::Link> links;  // received, placed once every file is in
    Phase phase = Phase::receiving;
    double lastLease = 0;  // boot seconds
    std::optional<double> deadline;
    pid_t pid = 0;
    std::string unit;  // the scope it runs in; empty: none
    std::string mark;  // the environment entry its processes carry
    std::string cgroup;  // the scope's cgroup, once seen
    std::optional<RunnerOutcome> forced;
    std::optional<std::string> forcedReason;
    std::map<std::string, FileStamp> before;
    std::optional<RunnerJobExit> exit;
    std::vector<GuestArtifact> artifacts;
    GuestPacer pacer;
    double lastLook = 0;  // boot seconds
    std::vector<std::int32_t> stopped;  // held by a pause, in the order they were stopped
    std::map<std::int32_t, std::uint64_t> stoppedStarts;  // their start times
    std::optional<std::string> lastPaceReason;  // "owner" or "heat" last reported, none: running
    bool ownerActive = false;  // the owner was at the machine when last asked
    std::optional<std::int64_t> memoryCeilingMB;

    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Remote::SecureChannel> channel;
    int generation = 0;
    int inFlight = 0;
    OutputRing out, err;
    bool exitSent = false;

    const std::string& id() const { return start.id; }

    // Under `mutex`: waits for a place in the window while the link stays; false when it
    // changed or went (what was to be sent then waits for a reattach).
    bool takePlace(std::unique_lock<std::mutex>& lock, int g);
    // Under `mutex`: sends one frame counted in the window.
    void sendCounted(Term::TermFrame frame, int g, std::function<void()> after = {});
    // Keeps one read of the command's output and sends it while the link lasts.
    void output(std::string_view bytes, RunnerStream::Kind kind);
    // Under `mutex`: the link of a reattach; the output after the offsets goes again.
    void attach(std::shared_ptr<Remote::SecureChannel> link, std::int64_t outOffset, std::int64_t errOffset);
    void detach();
    // Sends on the job's link, when it has one.
    void sendControl(const Term::TermMessage& message);
};
