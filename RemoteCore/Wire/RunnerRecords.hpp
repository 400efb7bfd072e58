#pragma once
// The payload records of jobs sent to a lending machine: its offer, the job's start with
// the manifest of its work copy, the runner's need and refusal, one file announced on a
// stream, references to the job, reattaching with the gap it leaves, and the job's exit.
// Decoding is strict: a missing required key or a value of the wrong type fails the whole
// record; keys not listed are ignored.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The runner's answer to an offer request.
struct RunnerOfferReply {
    bool free = false;
    std::string reason;  // the lending rule's reason word ("free", "onBattery", "busy", ...)
    std::vector<std::string> capabilities;
    std::string name;
    std::string version;
    std::optional<std::int64_t> guestCeilingMB;  // sent only when 1 or more

    bool operator==(const RunnerOfferReply&) const = default;

    // The reply as sent: a ceiling below 1 is left out.
    static RunnerOfferReply make(bool free, std::string reason, std::vector<std::string> capabilities,
                                 std::string name, std::string version, std::int64_t guestCeilingMB);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("free", self.free)("reason", self.reason)("capabilities", self.capabilities)("name", self.name)(
            "version", self.version)("guestCeilingMB", self.guestCeilingMB);
    }
};

// One file of the work copy's snapshot.
struct RunnerManifestEntry {
    std::string path;  // relative, "/"-separated
    std::int64_t size = 0;
    std::uint16_t mode = 0;  // file-type and permission bits
    std::string sha256;      // lowercase hexadecimal

    bool operator==(const RunnerManifestEntry&) const = default;

    bool isLink() const { return (mode & 0xF000) == 0xA000; }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("size", self.size)("mode", self.mode)("sha256", self.sha256);
    }
};

struct RunnerJobStart {
    std::string id;
    std::string label;
    std::string command;
    std::int64_t limitSeconds = 0;  // 0 or less: the runner's own default
    std::vector<std::string> artifacts;
    std::string repoKey;
    std::vector<RunnerManifestEntry> manifest;
    std::optional<bool> paces;

    bool operator==(const RunnerJobStart&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("label", self.label)("command", self.command)("limitSeconds", self.limitSeconds)(
            "artifacts", self.artifacts)("repoKey", self.repoKey)("manifest", self.manifest)("paces", self.paces);
    }
};

// The manifest paths the runner wants sent, in manifest order; may be empty.
struct RunnerJobNeed {
    std::string id;
    std::vector<std::string> paths;

    bool operator==(const RunnerJobNeed&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("id", self.id)("paths", self.paths); }
};

struct RunnerJobRefused {
    std::string id;
    std::string reason;

    bool operator==(const RunnerJobRefused&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("id", self.id)("reason", self.reason); }
};

// Announces one file whose `size` bytes follow on `stream` (none for a link).
struct RunnerJobFile {
    std::string id;
    std::string stream;
    std::string path;
    std::int64_t size = 0;
    std::uint16_t mode = 0;
    std::optional<std::string> link;    // a symbolic link's destination
    std::optional<std::string> sha256;  // set by the runner for its artefacts

    bool operator==(const RunnerJobFile&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("stream", self.stream)("path", self.path)("size", self.size)("mode", self.mode)(
            "link", self.link)("sha256", self.sha256);
    }
};

// A reference to the job; from the runner with its pause state. The client sends `id` only.
struct RunnerJobRef {
    std::string id;
    std::optional<std::string> paused;        // "owner" or "heat" while paused
    std::optional<double> pausedSeconds;      // total so far, present only above 0

    bool operator==(const RunnerJobRef&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("paused", self.paused)("pausedSeconds", self.pausedSeconds);
    }
};

// Absolute byte positions in the job's output streams the client already holds.
struct RunnerJobAttach {
    std::string id;
    std::int64_t outOffset = 0;
    std::int64_t errOffset = 0;

    bool operator==(const RunnerJobAttach&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("outOffset", self.outOffset)("errOffset", self.errOffset);
    }
};

// Bytes of each stream, from the client's offsets, the runner no longer keeps.
struct RunnerJobGap {
    std::string id;
    std::int64_t outSkipped = 0;
    std::int64_t errSkipped = 0;

    bool operator==(const RunnerJobGap&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("outSkipped", self.outSkipped)("errSkipped", self.errSkipped);
    }
};

enum class RunnerOutcome { done, failed, timedOut, owner, stopped, lost, refused };

std::string_view rawValue(RunnerOutcome outcome);
std::optional<RunnerOutcome> runnerOutcomeFrom(std::string_view raw);
// Coded as its word, with its exact case; any other text does not decode.
void jsonEncode(Json::Writer& w, const RunnerOutcome& outcome);
void jsonDecode(const Json::Value& v, RunnerOutcome& outcome);

struct RunnerJobExit {
    std::string id;
    std::optional<std::int32_t> status;  // absent when the command did not run to its own end
    RunnerOutcome outcome = RunnerOutcome::lost;
    std::int64_t outBytes = 0;
    std::int64_t errBytes = 0;
    std::vector<std::string> changed;
    std::vector<std::string> artifacts;
    std::optional<std::vector<std::string>> skipped;
    std::optional<std::string> reason;
    std::optional<std::int64_t> pauses;
    std::optional<double> pausedSeconds;
    std::optional<std::int64_t> memoryCeilingMB;

    bool operator==(const RunnerJobExit&) const = default;

    // An exit made up for a job that is over without the runner's word.
    static RunnerJobExit made(std::string id, RunnerOutcome outcome, std::optional<std::string> reason);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("status", self.status)("outcome", self.outcome)("outBytes", self.outBytes)(
            "errBytes", self.errBytes)("changed", self.changed)("artifacts", self.artifacts)("skipped", self.skipped)(
            "reason", self.reason)("pauses", self.pauses)("pausedSeconds", self.pausedSeconds)(
            "memoryCeilingMB", self.memoryCeilingMB);
    }
};
