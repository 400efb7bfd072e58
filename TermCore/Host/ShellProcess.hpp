#pragma once
// A program started on a new pseudo-terminal: the child leads a new session with the
// terminal as its controlling terminal, starts with an empty signal mask and default
// signal dispositions, and holds only descriptors 0 to 2. The parent keeps the
// non-blocking primary side and a pidfd of the child.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Term {

struct ShellProcess {
    pid_t pid = -1;
    int master = -1;  // primary side, non-blocking, close-on-exec
    int pidfd = -1;   // readable once the child has exited

    struct Start {
        std::string program;                 // executable path
        std::string name;                    // the first argument the program sees
        std::vector<std::string> arguments;  // after the name
        std::vector<std::string> environment;  // "NAME=value"
        std::string directory;
        int cols = 80;
        int rows = 24;
    };

    // Throws TermHostError (socket kind, with the errno value) when the terminal or the
    // process cannot be made; nothing is left open then.
    static ShellProcess start(const Start& start);

    // Sets the terminal's size; the foreground program gets SIGWINCH from the system.
    static void setSize(int master, int cols, int rows);
};

}  // namespace Term
