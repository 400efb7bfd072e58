#pragma once
// What a guest job's end looks at in its work folder: the stamps of the manifest's files
// taken at launch, the files the command changed, and the artefacts the sending machine
// asked for, listed beneath the work folder with their limits.

#include "TermCore/Runners/RunnerHostJob.hpp"

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace RunnerHostEnd {

// Regular files of the artefacts together at most this many bytes.
inline constexpr std::int64_t artifactBytes = 200000000;

std::map<std::string, FileStamp> stamps(const Snapshot::Manifest& manifest, const std::filesystem::path& work);

// The manifest's paths, in its order, whose item changed since `before`: gone, or with
// another stamp and other content. Content is read beneath the work folder without
// following links or waiting on a pipe; what is not a regular file counts as changed.
std::vector<std::string> changedFiles(const Snapshot::Manifest& manifest, const std::map<std::string, FileStamp>& before,
                                      const std::filesystem::path& work);

struct Listing {
    std::vector<GuestArtifact> artifacts;
    std::vector<std::string> skipped;  // "PATH: why"
};
// The requested paths (files, or folders taken whole) as artefacts; a requested path that
// is a link is followed to where it leads, never out of the work folder. The items of a
// folder go by their own names: a link among them comes back as a link when its target
// stays inside the folder, and is skipped when it leads out.
Listing listArtifacts(const std::vector<std::string>& requested, const std::filesystem::path& work);

// The lower-case hexadecimal SHA-256 of what is read from `fd`, at most `limit` bytes;
// nothing on a read error.
std::optional<std::string> digestOfOpen(int fd, std::int64_t limit = INT64_MAX);

// The outcome an exit status gives when this machine imposed none.
RunnerOutcome outcomeOf(int status);

}  // namespace RunnerHostEnd
