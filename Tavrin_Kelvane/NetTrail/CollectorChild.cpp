/*
 * Runs the child with two threads of its own and a wake pipe that can stop the reader at any
 * moment. The reader polls the child's output together with that pipe and passes on complete
 * lines; the watcher blocks until the child ends, sets the shared exit flag and then reports. The
 * destructor joins both threads, so the object must not be destroyed from inside onLines or
 * onExit, which run on them.
 */
#include "Tavrin_Kelvane/NetTrail/CollectorChild.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void readLines(int output, int wake, const CollectorChild::OnLines& onLines) {
    std::string pending;
    bool skipping = false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        pollfd waits[2] = {{output, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The wake pipe is looked at first, so a stop request wins over output still waiting. Past
        // this test the event must be the output's, and read() then returns data, the end or an
        // error without a check of its flags.
        if (waits[1].revents != 0) break;
        const ssize_t got = ::read(output, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;  // the end: a partial line left is dropped
        std::vector<std::string> lines =
            CollectorChild::cutLines(pending, skipping, std::string_view(buffer.data(), static_cast<size_t>(got)));
        if (!lines.empty()) onLines(std::move(lines));
    }
    ::close(output);
}

CollectorChild::Exit reap(int pidfd) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0) {
        if (errno != EINTR) return {true, SIGKILL};  // cannot happen for our own child
    }
    // For a normal exit si_status holds the exit status; for a child that was killed or dumped
    // core it holds the signal's number.
    if (info.si_code == CLD_EXITED) return {false, info.si_status};
    return {true, info.si_status};
}

}  // namespace

CollectorChild::CollectorChild(const std::filesystem::path& program, std::vector<std::string> arguments,
                               OnLines onLines, OnExit onExit) {
    ProcessSpawn::Request request;
    request.executable = program.string();
    request.arguments = std::move(arguments);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw ProcessSpawn::SpawnError("pipe: no descriptors left");
    try {
        child_ = ProcessSpawn::startPiped(std::move(request));
    } catch (...) {
        ::close(wake_[0]);
        ::close(wake_[1]);
        // The destructor does not run when the constructor throws, so the wake pipe has to be
        // closed here by hand.
        throw;
    }
    reader_ = std::thread(readLines, child_.takeOutput(), wake_[0], std::move(onLines));
    watcher_ = std::thread([pidfd = child_.pidfd(), exited = exited_, onExit = std::move(onExit)] {
        const Exit exit = reap(pidfd);
        // Set before onExit runs, so the callback already sees exited() as true.
        exited->store(true);
        onExit(exit);
    });
}

CollectorChild::~CollectorChild() {
    if (!exited()) signal(SIGKILL);
    // The reader stops now, even while something the child started still holds the output.
    const char one = 1;
    while (::write(wake_[1], &one, 1) < 0 && errno == EINTR) {
    }
    // Both joins come before the wake pipe is closed, since the reader still polls it, and before
    // child_ goes, since the watcher waits on its pidfd.
    reader_.join();
    watcher_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

// The line feed counts towards the limit: where PIPE_BUF is 4096, a line may have at most 4095
// bytes.
bool CollectorChild::send(std::string_view line) {
    const std::string text = std::string(line) + "\n";
    // Up to PIPE_BUF bytes go into a pipe whole or not at all; a longer write could leave
    // half a command behind.
    if (child_.input() < 0 || text.size() > PIPE_BUF) return false;
    ssize_t written;
    while ((written = ::write(child_.input(), text.data(), text.size())) < 0 && errno == EINTR) {
    }
    return written == static_cast<ssize_t>(text.size());
}

void CollectorChild::closeInput() { child_.closeInput(); }

bool CollectorChild::signal(int number) { return !exited() && ProcessSpawn::signalPidfd(child_.pidfd(), number); }

// A pidfd turns readable when the process ends, even before the watcher has reaped it. This can
// therefore return true a moment before exited() does. 0.25 seconds become a wait of 250 ms, and 0
// only looks.
bool CollectorChild::waitExited(double seconds) const {
    if (exited()) return true;
    pollfd wait{child_.pidfd(), POLLIN, 0};
    int result;
    while ((result = ::poll(&wait, 1, static_cast<int>(seconds * 1000))) < 0 && errno == EINTR) {
    }
    return result > 0;
}

// With "ab" pending, the data "c\nde\nf" gives "abc" and "de" and leaves "f" pending. An empty
// line comes out as an empty string.
std::vector<std::string> CollectorChild::cutLines(std::string& pending, bool& skipping, std::string_view data) {
    std::vector<std::string> lines;
    while (!data.empty()) {
        const std::size_t feed = data.find('\n');
        const std::string_view piece = data.substr(0, feed);
        if (!skipping) {
            // Checked before appending, so pending never grows past the limit, however long the
            // child goes on without a line feed.
            if (pending.size() + piece.size() > lineLimit) {
                skipping = true;
                pending.clear();
            } else {
                pending.append(piece);
            }
        }
        if (feed == std::string_view::npos) break;
        if (!skipping) lines.push_back(std::move(pending));
        // Clearing gives the moved-from string a known empty state. The line feed also ends the
        // skipping, so the line after an overlong one is taken again.
        pending.clear();
        skipping = false;
        data.remove_prefix(feed + 1);
    }
    return lines;
}
