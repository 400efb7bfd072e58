// `tavvan hook`: the process around the hook. It runs before every tool call of every
// agent, so nothing it meets may fail the call: every path ends with status 0, and
// standard error goes nowhere.

#include "tavvan/Commands.hpp"
#include "tavvan/Hook.hpp"
#include "tavvan/HookInput.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace Hook {

namespace {

// Everything on standard input, to its end; none when there is more than maxInputBytes,
// and then reading stops there.
std::optional<std::string> readInput() {
    std::string text;
    text.reserve(maxInputBytes + 1);  // only the pages the input fills are ever touched
    char buffer[65536];
    while (text.size() <= maxInputBytes) {
        const std::size_t room = std::min(sizeof buffer, maxInputBytes + 1 - text.size());
        const ssize_t got = ::read(STDIN_FILENO, buffer, room);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
    return std::nullopt;
}

// The assistant reads standard output only; anything a reader underneath writes on
// standard error would reach the agent as noise.
void silenceErrors() {
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) return;
    ::dup2(devNull, STDERR_FILENO);
    ::close(devNull);
}

}  // namespace

void runHook() {
    silenceErrors();
    // An assistant that stopped reading makes the write fail, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::optional<std::string> text = readInput();
        const std::optional<Input> input = text ? parseInput(*text) : std::nullopt;
        if (const std::optional<std::string> line = input ? respond(*input) : std::nullopt) tavvan::printExact(*line);
    } catch (...) {
        // Whatever failed, the tool call goes ahead: no answer is the hook's "nothing to say".
    }
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace Hook

namespace tavvan {

int hookCommand(const CommandLine&) { Hook::runHook(); }

}  // namespace tavvan
