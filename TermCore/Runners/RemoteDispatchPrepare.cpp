// Describing the git work copy a job runs in, for sending it to a lending machine.

#include "Platform/Bounded.hpp"
#include "Platform/Signatures.hpp"
#include "VantorCore/Text/Utf8.hpp"
#include "TermCore/Runners/RemoteDispatch.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

extern char** environ;

namespace {

constexpr std::size_t gitOutputCap = 64u << 20;
constexpr double gitSeconds = 60;

// git's standard output, or nothing: not started, ended otherwise than with 0, past its
// time or past the cap. Output comes on a pipe; nothing is written to disk.
std::optional<std::string> git(const std::vector<std::string>& arguments, const std::string& folder) {
    Bounded::Options options;
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e)
        if (!std::string_view(*e).starts_with("GIT_OPTIONAL_LOCKS=")) environment.emplace_back(*e);
    environment.emplace_back("GIT_OPTIONAL_LOCKS=0");
    options.environment = std::move(environment);
    options.workingFolder = folder;
    options.outputLimit = gitOutputCap + 1;
    std::vector<std::string> args{"git"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    Bounded::Result r = Bounded::run("/usr/bin/env", args, gitSeconds, options);
    if (r.status != 0 || r.timedOut || r.output.size() > gitOutputCap) return std::nullopt;
    return std::move(r.output);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
    return path;
}

std::string trimmed(std::string_view text) {
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

// The folder relative to the top: empty for the top itself or anything outside it.
std::string relativeTo(const std::string& path, const std::string& top) {
    if (path == top || !path.starts_with(top + "/")) return {};
    return path.substr(top.size() + 1);
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

}  // namespace

std::string RemoteDispatch::quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string RemoteDispatch::leftOutLine(const std::vector<std::string>& leftOut) {
    if (leftOut.empty()) return {};
    constexpr std::size_t named = 3;
    std::string names;
    for (std::size_t i = 0; i < leftOut.size() && i < named; ++i) names += (i ? ", " : "") + leftOut[i];
    if (leftOut.size() > named) names += " and " + std::to_string(leftOut.size() - named) + " more";
    return "left out of the copy: " + std::to_string(leftOut.size()) + (leftOut.size() == 1 ? " file (" : " files (") +
           names + ")";
}

std::string RemoteDispatch::shellLine(const std::vector<std::string>& command, const std::string& folder) {
    std::string line;
    if (command.size() == 1) {
        line = command[0];
    } else {
        for (const std::string& word : command) {
            if (!line.empty()) line += ' ';
            line += quoted(word);
        }
    }
    return folder.empty() ? line : "cd " + quoted(folder) + " && " + line;
}

std::variant<RemoteDispatch::Prepared, RemoteDispatch::Refusal> RemoteDispatch::prepare(const Job& job) const {
    std::string jobFolder = resolved(job.cwd);
    std::optional<std::string> topText = git({"rev-parse", "--show-toplevel"}, jobFolder);
    std::string topLine = topText && Utf8::isValid(*topText) ? trimmed(*topText) : std::string();
    if (topLine.empty()) return Refusal{job.cwd + " is not a git work copy (or git did not answer)"};
    std::string top = resolved(topLine);
    std::optional<std::string> listing = git({"ls-files", "-co", "--exclude-standard", "-z"}, top);
    if (!listing) return Refusal{"git could not list the files of " + top};

    std::vector<std::string> listed;
    std::map<std::string, std::int64_t> sizes;
    std::size_t start = 0;
    while (start < listing->size()) {
        std::size_t end = listing->find('\0', start);
        if (end == std::string::npos) end = listing->size();
        std::string path = listing->substr(start, end - start);
        start = end + 1;
        if (path.empty() || !Utf8::isValid(path)) continue;
        struct stat st {};
        if (::lstat((top + "/" + path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (!sizes.contains(path)) listed.push_back(path);
        sizes[path] = S_ISLNK(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    }
    auto linkTarget = [&top](const std::string& relative) -> std::optional<std::string> {
        std::string full = top + "/" + relative;
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(full.c_str(), buffer, sizeof buffer);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    };
    Snapshot::Selection selection = Snapshot::select(top, listed, linkTarget);

    Snapshot::Manifest sized;
    std::int64_t bytes = 0;
    for (const std::string& path : selection.files) {
        std::int64_t size = sizes.contains(path) ? sizes[path] : 0;
        sized.push_back({path, size, 0, ""});
        bytes += size;
    }
    if (std::optional<std::string> over = Snapshot::limitsExceeded(sized)) return Refusal{*over};

    Prepared prepared;
    prepared.root = top;
    prepared.files = std::move(selection.files);
    prepared.leftOut = std::move(selection.skipped);
    prepared.bytes = bytes;
    prepared.shellLine = shellLine(job.command, relativeTo(jobFolder, top));
    for (const std::string& entry : job.artifacts) {
        std::string full = entry.starts_with("/") ? entry : jobFolder + "/" + entry;
        std::string relative = relativeTo(Snapshot::standardizedPath(full, homeFolder()), top);
        if (!relative.empty() && Snapshot::validRelativePath(relative) && !relative.starts_with("/")) {
            prepared.artifacts.push_back(relative);
        } else if (log) {
            log("skipped artifact " + entry + ": not inside the work copy");
        }
    }
    std::string id = macID ? macID() : std::string();
    prepared.repoKey = Crypto::sha256Hex(id + "\n" + top).substr(0, 16);
    return prepared;
}
