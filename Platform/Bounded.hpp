#pragma once
// Runs an outside program with a time limit and collects what it writes. At the
// deadline the program is killed together with its process group, and the call still
// returns shortly after, whatever the program or anything it left behind does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Bounded {

struct Result {
    // Exit status 0-255 of a program that ended by itself, 128 + the signal number when
    // a signal ended it, -1 when it could not be started or was killed at the deadline.
    int32_t status = -1;
    // Everything written to stdout. Empty when the stream was still held open after the
    // grace period, for instance by a daemon the program started.
    std::string output;
    // The same for stderr; after a failed start, "cannot start " and the executable.
    std::string errors;
    // The deadline passed and the program was killed.
    bool timedOut = false;
    // The deadline passed and the program was asked to end (see `terminateGraceSeconds`),
    // whether it then ended by itself or was killed.
    bool askedToEnd = false;
    // Killed, yet still not reaped when the call stopped waiting for it; it is reaped in
    // the background once it dies. Only ever set together with timedOut.
    bool stuck = false;
    // The started program's pid; 0 when nothing was started.
    int32_t pid = 0;
};

// Starts `executable`, an absolute path used as given (no PATH search), with argv[0]
// being that path followed by `arguments`. The program inherits the environment and
// working folder, reads stdin from /dev/null, inherits no other descriptor, leads a new
// process group and starts with no signal blocked and every signal at its default.
// Waits at most `timeoutSeconds` for it to end; zero or less kills it at once. After the
// program ended, its streams get up to two seconds to reach end of file; after a kill,
// about one second for it to be reaped and one more for the streams. Never leaves a
// zombie or an open descriptor behind. Synchronous; calls from many threads at once
// share nothing.
Result run(const std::string& executable, const std::vector<std::string>& arguments,
           double timeoutSeconds);

// What a run may change about the started program; the defaults are `run` above.
struct Options {
    // The whole environment ("NAME=value" entries); absent: this process's environment.
    std::optional<std::vector<std::string>> environment;
    // The working folder; empty: this process's. A folder that cannot be entered makes
    // the start fail.
    std::string workingFolder;
    // stderr goes to the same pipe as stdout, so `output` holds both in the order they
    // were written and `errors` stays empty.
    bool errorsIntoOutput = false;
    // Above 0: at the deadline the program and its group are asked to end (SIGTERM)
    // and killed only when they have not ended this many seconds later. A program that
    // ends within them reports how it ended, and the run does not count as timed out.
    double terminateGraceSeconds = 0;
    // The most bytes kept of each stream; the rest is read and thrown away, so a program
    // that writes without end neither blocks nor fills memory.
    std::size_t outputLimit = SIZE_MAX;
};

Result run(const std::string& executable, const std::vector<std::string>& arguments,
           double timeoutSeconds, const Options& options);

}  // namespace Bounded
