/*
 * Runs a program for a bounded time and returns its status with output and error text merged. The
 * child gets a copy of this process's environment in which only PATH differs, so the parent's own
 * stays untouched.
 */
#include "VantorCore/Assistant/Integration.hpp"

#include "Platform/Bounded.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <cstring>

extern char** environ;

namespace Integration {

namespace {

// This process's environment with the program's folder put first on PATH.
std::vector<std::string> environmentFor(const std::string& program) {
    const std::string folder = fs::path(program).parent_path().string();
    std::vector<std::string> entries;
    std::string path = "PATH=" + folder;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) == 0) {
            // For /opt/homebrew/bin/claude and an inherited /usr/bin:/bin, the result is
            // /opt/homebrew/bin:/usr/bin:/bin. An empty PATH is skipped because a trailing colon
            // would mean the current directory.
            if ((*entry)[5] != '\0') path += std::string(":") + (*entry + 5);
            continue;
        }
        entries.emplace_back(*entry);
    }
    entries.push_back(path);
    return entries;
}

}  // namespace

Ran run(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds) {
    Bounded::Options options;
    options.environment = environmentFor(program);
    options.errorsIntoOutput = true;
    const Bounded::Result result = Bounded::run(program, arguments, timeoutSeconds, options);
    Ran ran;
    // A pid of 0 means no process was started, so the status keeps its default.
    if (result.pid == 0) {
        ran.text = "cannot run " + program;
        return ran;
    }
    ran.status = result.timedOut ? -1 : result.status;
    ran.timedOut = result.timedOut;
    ran.text = Utf8::repaired(result.output);
    return ran;
}

}  // namespace Integration
