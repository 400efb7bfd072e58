#include "Platform/Bounded.hpp"

#include "Platform/ProcessSpawn.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Bounded {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds pollInterval{50};
constexpr milliseconds endedGrace{2000};   // for the streams of a program that ended
constexpr milliseconds killedGrace{1000};  // for the streams of a killed program
constexpr int killPolls = 20;
constexpr double longestTimeout = 1e8;  // about three years; keeps the deadline representable

// Owns one descriptor and closes it when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

// Moves a descriptor above 0, 1 and 2, so that setting up the child's standard
// descriptors can never overwrite it.
bool liftAboveStdio(Fd& fd) {
    if (fd.get() > 2) return true;
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    fd = Fd(moved);
    return true;
}

std::optional<Pipe> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Pipe pipe{Fd(ends[0]), Fd(ends[1])};
    if (!liftAboveStdio(pipe.read) || !liftAboveStdio(pipe.write)) return std::nullopt;
    return pipe;
}

// Reads the given pipes to end of file, throwing the bytes away, and closes them.
void drainAndClose(std::vector<int> fds) {
    std::array<char, 4096> buffer;
    std::vector<pollfd> watched;
    while (!fds.empty()) {
        watched.clear();
        for (int fd : fds) watched.push_back({fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
        for (const pollfd& entry : watched) {
            if (entry.revents == 0) continue;
            ssize_t n = ::read(entry.fd, buffer.data(), buffer.size());
            if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
            ::close(entry.fd);
            fds.erase(std::find(fds.begin(), fds.end(), entry.fd));
        }
    }
    for (int fd : fds) ::close(fd);
}

// Pipes still held open by someone else are read to the end in the background rather
// than closed, so that a writer left behind never gets SIGPIPE.
void drainInBackground(std::vector<int> fds) {
    try {
        std::thread(drainAndClose, fds).detach();
    } catch (const std::system_error&) {
        for (int fd : fds) ::close(fd);
    }
}

void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the zombie stays until this process ends.
    }
}

// One collected stream. Its bytes count only once end of file was read.
struct Stream {
    Fd fd;
    std::string bytes;
    bool complete = false;
};

// Gathers stdout and stderr of the program as they arrive.
class Collector {
public:
    Collector(Fd output, Fd errors, std::size_t limit) : limit_(limit) {
        streams_[0].fd = std::move(output);
        streams_[1].fd = std::move(errors);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    ~Collector() {
        std::vector<int> open;
        for (Stream& stream : streams_) {
            if (stream.fd.open()) open.push_back(stream.fd.release());
        }
        if (!open.empty()) drainInBackground(std::move(open));
    }

    // Reads whatever arrives until `until`.
    void readUntil(Clock::time_point until) {
        while (Clock::now() < until) readOnce(until);
    }

    // Reads until both streams reached end of file or `until` passed.
    void finish(Clock::time_point until) {
        while (anyOpen() && Clock::now() < until) readOnce(until);
    }

    std::string output() { return take(streams_[0]); }
    std::string errors() { return take(streams_[1]); }

private:
    bool anyOpen() const {
        return std::any_of(streams_.begin(), streams_.end(),
                           [](const Stream& stream) { return stream.fd.open(); });
    }

    // Waits at most until `until` for something to read on the open streams and reads
    // it. With no stream open this only waits.
    void readOnce(Clock::time_point until) {
        std::array<pollfd, 2> watched{};
        std::array<Stream*, 2> streams{};
        nfds_t count = 0;
        for (Stream& stream : streams_) {
            if (!stream.fd.open()) continue;
            watched[count] = {stream.fd.get(), POLLIN, 0};
            streams[count++] = &stream;
        }
        auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
        int wait = static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
        if (::poll(watched.data(), count, wait) <= 0) return;
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents != 0) readSome(*streams[i]);
        }
    }

    void readSome(Stream& stream) const {
        std::array<char, 65536> buffer;
        ssize_t n = ::read(stream.fd.get(), buffer.data(), buffer.size());
        if (n > 0) {
            const std::size_t room = limit_ - std::min(limit_, stream.bytes.size());
            stream.bytes.append(buffer.data(), std::min(room, static_cast<size_t>(n)));
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        stream.complete = (n == 0);
        stream.fd.reset();
    }

    static std::string take(Stream& stream) {
        return stream.complete ? std::move(stream.bytes) : std::string();
    }

    std::array<Stream, 2> streams_;
    std::size_t limit_;
};

// A started program that has not been reaped yet. Should the call end before it is
// (a kill that did not take effect in time, or an exception), the program and its group
// are killed and a background thread waits for it, so no zombie is left.
struct Child {
    pid_t pid;
    bool reaped = false;

    explicit Child(pid_t started) : pid(started) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (reaped) return;
        kill();
        reapInBackground(pid);
    }

    void kill() const { signal(SIGKILL); }

    void signal(int number) const {
        ::kill(-pid, number);
        ::kill(pid, number);
    }

    // Waits without blocking. True once the program was reaped, or when there is nothing
    // left to wait for (any error other than an interruption); `status` is 0 then.
    bool poll(int& status) {
        status = 0;
        pid_t reported;
        do {
            reported = ::waitpid(pid, &status, WNOHANG);
        } while (reported < 0 && errno == EINTR);
        if (reported == 0) return false;
        if (reported < 0) status = 0;
        reaped = true;
        return true;
    }
};

int32_t exitStatus(int waitStatus) {
    int signal = waitStatus & 0x7F;
    return signal != 0 ? 128 + signal : (waitStatus >> 8) & 0xFF;
}

}  // namespace

Result run(const std::string& executable, const std::vector<std::string>& arguments,
           double timeoutSeconds) {
    return run(executable, arguments, timeoutSeconds, Options{});
}

Result run(const std::string& executable, const std::vector<std::string>& arguments,
           double timeoutSeconds, const Options& options) {
    Result result;
    std::optional<Pipe> output = makePipe();
    if (!output) return result;
    std::optional<Pipe> errors = makePipe();
    if (!errors) return result;

    // A process group of its own, so a deadline can end the program with its children.
    ProcessSpawn::Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = options.environment ? &*options.environment : nullptr;
    request.workingFolder = options.workingFolder;
    request.output = output->write.get();
    request.errors = options.errorsIntoOutput ? output->write.get() : errors->write.get();
    pid_t pid = ProcessSpawn::start(request);
    output->write.reset();
    errors->write.reset();
    if (pid <= 0) {
        result.errors = "cannot start " + executable;
        return result;
    }
    result.pid = pid;

    Child child(pid);
    Collector streams(std::move(output->read), std::move(errors->read), options.outputLimit);

    int waitStatus = 0;
    if (timeoutSeconds > 0) {
        auto timeout = std::chrono::duration<double>(std::min(timeoutSeconds, longestTimeout));
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
        while (!child.poll(waitStatus)) {
            auto now = Clock::now();
            if (now >= deadline) break;
            streams.readUntil(std::min(now + pollInterval, deadline));
        }
    }

    if (!child.reaped && options.terminateGraceSeconds > 0) {
        result.askedToEnd = true;
        child.signal(SIGTERM);
        const auto grace = std::chrono::duration<double>(std::min(options.terminateGraceSeconds, longestTimeout));
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(grace);
        while (!child.poll(waitStatus) && Clock::now() < until)
            streams.readUntil(std::min(Clock::now() + pollInterval, until));
    }

    if (child.reaped) {
        streams.finish(Clock::now() + endedGrace);
        result.status = exitStatus(waitStatus);
    } else {
        child.kill();
        for (int attempt = 1; !child.poll(waitStatus) && attempt < killPolls; ++attempt) {
            streams.readUntil(Clock::now() + pollInterval);
        }
        streams.finish(Clock::now() + killedGrace);
        result.timedOut = true;
        result.stuck = !child.reaped;
    }
    result.output = streams.output();
    result.errors = streams.errors();
    return result;
}

}  // namespace Bounded
