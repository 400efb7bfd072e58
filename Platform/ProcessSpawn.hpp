#pragma once
// Starting a program on a clean slate: the given descriptors (or /dev/null) as standard
// input, output and error, no other descriptor of this process, an empty signal mask and
// default dispositions, in a process group or a session of its own. Nobody waits for it
// here: the caller reaps it.
//
// `startPiped` also gives the caller two pipes to the program (its standard input and
// output) and a pidfd, through which the caller waits for and signals that very process,
// never a pid used again by another.

#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ProcessSpawn {

enum class Detach {
    processGroup,  // a group of its own in this session: it can be signalled as a group
    session,       // a session of its own: no controlling terminal, not in this group
};

struct Request {
    // The program's path, used as it is (PATH is not searched) and as its argument 0.
    std::string executable;
    // The arguments after argument 0.
    std::vector<std::string> arguments;
    // The whole environment ("NAME=value" entries); null: this process's environment.
    const std::vector<std::string>* environment = nullptr;
    // The working folder; empty: this process's. A folder that cannot be entered makes
    // the start fail.
    std::string workingFolder;
    // Standard input, output and error; -1: /dev/null.
    int input = -1;
    int output = -1;
    int errors = -1;
    Detach detach = Detach::processGroup;
};

// The started program's pid, or 0 when it could not be started (errno then says why).
pid_t start(const Request& request);

// A program that could not be started, with the system's reason.
struct SpawnError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A started program with its pipes. Every descriptor here is close-on-exec, so no other
// child started later holds a pipe end (and keeps the reader from seeing the end of the
// output). The descriptors close with this value; the process is neither waited for nor
// signalled by that.
class PipedChild {
public:
    PipedChild() = default;
    PipedChild(pid_t pid, int pidfd, int input, int output);
    PipedChild(PipedChild&& other) noexcept;
    PipedChild& operator=(PipedChild&& other) noexcept;
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;
    ~PipedChild();

    pid_t pid() const { return pid_; }
    // The process's pidfd: readable once it has ended; waitid(P_PIDFD) reaps it.
    int pidfd() const { return pidfd_; }
    // The write end of its standard input, non-blocking; -1 once closed.
    int input() const { return input_; }
    // The read end of its standard output, blocking.
    int output() const { return output_; }
    // Closes the write end of its standard input (the program then reads its end).
    void closeInput();
    // Hands the read end over to the caller, who closes it; -1 afterwards here.
    int takeOutput();

private:
    void closeAll();
    pid_t pid_ = 0;
    int pidfd_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// Starts the program with a pipe as standard input and one as standard output (the
// request's own `input` and `output` are not used). Throws SpawnError.
PipedChild startPiped(Request request);

// Sends a signal to the process behind a pidfd; false when it has ended or cannot be
// signalled.
bool signalPidfd(int pidfd, int signal);

}  // namespace ProcessSpawn
