/*
 * Runs one shell on a pseudo-terminal and moves bytes both ways. Output comes from the reader's
 * feed through takeOutput() to output(), which scans it for command marks, updates the command
 * state, then gives the same bytes to the mirror and the clients. Input goes through write() into
 * pending_ and out by flushInput(). The shell's end arrives apart from its output, on the pidfd,
 * where exited() drains what is left before telling the host. Tasks posted to the loop look the
 * session up again by id, as it may be gone when they run.
 */
#include "TermCore/Host/TermSession.hpp"

#include "TermCore/Host/SessionTitle.hpp"
#include "TermCore/Host/ShellMarks.hpp"

#include <cerrno>
#include <csignal>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Term {

namespace {
// Output is gathered from several reads of the terminal, up to this much, before it is
// scanned, copied into the screen and sent: one frame per gathering, not per read.
constexpr std::size_t gatherLimit = TermHost::gatherLimit;
}  // namespace

TermHost::Session::Session(TermHost& host, std::string id_, int cols_, int rows_, std::string cwd_)
    : id(std::move(id_)), created(Clock::now()), cols(cols_), rows(rows_),
      mirror(std::make_unique<ScreenMirror>(cols_, rows_, 10'000)), cwd(std::move(cwd_)), keptStart(Clock::now()),
      lastInput(Clock::distantPast()), lastInterrupt(Clock::distantPast()), host_(host) {}

TermHost::Session::~Session() {
    // The reader's thread must have let go of the terminal before the descriptor is closed below;
    // remove() waits for a read under way.
    stopReading();
    if (process_.master >= 0) {
        host_.loop().unwatch(process_.master);
        ::close(process_.master);
    }
    if (process_.pidfd >= 0) {
        host_.loop().unwatch(process_.pidfd);
        ::close(process_.pidfd);
    }
}

void TermHost::Session::begin(const ShellProcess::Start& start) {
    process_ = ShellProcess::start(start);
    terminalOpen_ = true;
    // The reader's thread reads the terminal; this one takes each batch it announces.
    TermHost& host = host_;
    std::string sessionId = id;
    // The callback needs the feed that add() has yet to return, so it shares a slot filled in
    // afterwards. The slot is weak because the feed owns the callback: a strong pointer would make
    // the feed keep itself alive.
    auto weakFeed = std::make_shared<std::weak_ptr<TerminalReader::Feed>>();
    try {
        feed_ = host_.reader().add(process_.master, [&host, sessionId, weakFeed] {
            host.loop().post([&host, sessionId, weakFeed] {
                Session* self = host.session(sessionId);
                std::shared_ptr<TerminalReader::Feed> feed = weakFeed->lock();
                // By now the session may have ended or dropped its feed; only the feed that made
                // the announcement is taken.
                if (self && feed && self->feed_ == feed) self->takeOutput();
            });
        });
    } catch (const TerminalReaderError& e) {
        // Not listed, so never ended by the host: the shell goes here.
        if (process_.pid > 1) {
            ::kill(-process_.pid, SIGKILL);
            ::kill(process_.pid, SIGKILL);
            ::waitpid(process_.pid, nullptr, 0);
        }
        throw TermHostError::socket(e.code);
    }
    *weakFeed = feed_;
    host_.loop().watch(process_.pidfd, EPOLLIN, [this](std::uint32_t) { exited(); });
}

void TermHost::Session::watchTerminal() {
    // Reading is the reader's: this loop waits on the terminal only while input waits.
    std::uint32_t events = writesWatched_ ? EPOLLOUT : 0u;
    // An empty mask is not enough: epoll reports EPOLLHUP and EPOLLERR unasked, so a hung-up
    // terminal could go on waking the loop.
    if (events == 0) {
        host_.loop().unwatch(process_.master);
        return;
    }
    host_.loop().watch(process_.master, events, [this](std::uint32_t ready) { readable(ready); });
}

pid_t TermHost::Session::foregroundGroup() const {
    if (process_.master < 0) return -1;
    return ::tcgetpgrp(process_.master);
}

bool TermHost::Session::foregroundIsProgram() const {
    pid_t group = foregroundGroup();
    // The shell leads its own group, so its pid doubles as the group id. With shell 500, group 500
    // means the shell itself, 612 a job it started, and -1 no answer.
    return group >= 1 && group != process_.pid;
}

void TermHost::Session::resize(int cols_, int rows_) {
    cols = cols_;
    rows = rows_;
    mirror->resize(cols, rows);
    ShellProcess::setSize(process_.master, cols, rows);
}

void TermHost::Session::input(const std::string& bytes) {
    lastInput = Clock::now();
    if (bytes.find_first_of(std::string_view("\x03\x04\x1c", 3)) != std::string::npos) {
        lastInterrupt = lastInput;
        running.reset();
    }
    write(bytes);
}

bool TermHost::Session::write(const std::string& bytes) {
    if (process_.master < 0) return false;
    // Taken whole or not at all, so a refusal leaves the queue as it was. Were the limit 100 with
    // 90 bytes waiting, 10 more would fit and 11 would be refused.
    if (pendingInput() + bytes.size() > maxPendingInput) return false;
    if (pendingOffset_ > 0 && pendingOffset_ == pending_.size()) {
        pending_.clear();
        pendingOffset_ = 0;
    }
    pending_ += bytes;
    flushInput();
    // True means accepted, not delivered: bytes may still be waiting for the terminal.
    return true;
}

void TermHost::Session::flushInput() {
    while (pendingOffset_ < pending_.size()) {
        ssize_t n = ::write(process_.master, pending_.data() + pendingOffset_, pending_.size() - pendingOffset_);
        if (n > 0) {
            // Only the offset moves, which spares shifting the string after a partial write: when
            // 4000 of 5000 bytes are taken, pendingInput() gives 1000.
            pendingOffset_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (!writesWatched_) {
                // Set before the call, since watchTerminal() picks its events from this flag. Once
                // there is room, readable() resumes the flush.
                writesWatched_ = true;
                watchTerminal();
            }
            return;
        }
        // The terminal is gone: what waits can never be written.
        pending_.clear();
        pendingOffset_ = 0;
        break;
    }
    pending_.clear();
    pendingOffset_ = 0;
    // With nothing left to write the watch must go, or a terminal with room would keep waking the
    // loop.
    if (writesWatched_) {
        writesWatched_ = false;
        watchTerminal();
    }
}

void TermHost::Session::typePending() {
    if (!pendingCommand) return;
    std::string command = std::move(*pendingCommand);
    // output() may post this several times before the first one runs; clearing the command before
    // typing it makes the later ones do nothing.
    pendingCommand.reset();
    if (keep) {
        keptRunning = true;
        keptStart = Clock::now();
    }
    write(command + "\r");
}

void TermHost::Session::readable(std::uint32_t events) {
    // A hang-up makes the waiting input's write fail, which ends the watch.
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) flushInput();
}

void TermHost::Session::stopReading() {
    if (!feed_) return;
    host_.reader().remove(feed_);
    feed_.reset();
}

void TermHost::Session::takeOutput() {
    if (!feed_ || !terminalOpen_) return;
    const bool ended = feed_->take(taken_);
    // One frame for each batch, at most gatherLimit bytes and a read more.
    if (!taken_.empty()) output(taken_);
    // A quiet terminal does not keep a flood's storage.
    if (taken_.size() < 16384 && taken_.capacity() > 65536) std::string().swap(taken_);
    if (ended) {
        // No process holds the terminal any more. The end comes from the pidfd.
        terminalOpen_ = false;
        stopReading();
    }
}

void TermHost::Session::drainOutput() {
    if (!terminalOpen_) return;
    if (feed_) {
        // Once removed, nothing more is read by the reader: what it has comes first.
        host_.reader().remove(feed_);
        // take() does not resume watching a removed feed, so the reads below have the terminal to
        // themselves.
        const bool ended = feed_->take(taken_);
        feed_.reset();
        if (!taken_.empty()) output(taken_);
        if (ended) {
            terminalOpen_ = false;
            return;
        }
    }
    std::string& buffer = taken_;
    buffer.clear();
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(process_.master, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            // Checked after the append, so a batch can pass gatherLimit by up to 16383 bytes.
            if (buffer.size() >= gatherLimit) {
                output(buffer);
                buffer.clear();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: all there is; EIO: no process holds the terminal any more.
        if (!(n < 0 && errno == EAGAIN)) terminalOpen_ = false;
        break;
    }
    if (!buffer.empty()) output(buffer);
}

// Marks are handled before the bytes are passed on, because a kept command's end may yield a
// banner that has to be spliced into this very chunk.
void TermHost::Session::output(std::string_view data) {
    TermHost& host = host_;
    ShellMarks::Scan scan = ShellMarks::scan(data);
    // Posted rather than typed here, where the chunk with the prompt has not reached the mirror
    // yet. `self` is only compared until the lookup shows that it still exists.
    if (pendingCommand && scan.promptStart) {
        std::string sessionId = id;
        host.loop().post([&host, sessionId, self = this] {
            if (host.session(sessionId) == self) self->typePending();
        });
    }
    std::string banner;
    for (const auto& mark : scan.marks) {
        usesMarks = true;
        Date now = Clock::now();
        if (mark.start) {
            commandStart = now;
            commandLine = mark.command;
            if (mark.command && !mark.command->empty() && !TermHost::neverRerun(*mark.command)) {
                std::optional<std::string> claude;
                // The `claude` value carries over only when the same command text starts again.
                if (running && running->command == *mark.command) claude = running->claude;
                running = Running{*mark.command, claude, now, std::nullopt};
            } else {
                running.reset();
            }
            if (keep) {
                bool skip = false;
                // A start the host typed counts as the kept command whatever the mark says.
                // Otherwise the text decides: with "make run" kept, "ls" sets keptRunning to
                // false, so its end brings no banner, though it is still reported as finished. A
                // mark without text cannot be matched and counts as another command.
                if (hostTyped) {
                    keptRunning = true;
                } else if (!mark.command) {
                    keptRunning = false;
                    skip = true;
                } else {
                    keptRunning = *mark.command == *keep;
                    skip = !keptRunning;
                }
                keptStart = now;
                if (skip) {
                    hostTyped = false;
                    continue;
                }
            }
            hostTyped = false;
        } else {
            if (running) {
                running->seen = now;
                running->exitCode = mark.exitCode;
            }
            // An end with no start before it has no duration to report, though `running` has been
            // stamped above.
            if (!commandStart) continue;
            CommandFinished finished{id, host.sessionTitle(*this), commandLine, mark.exitCode,
                                     Clock::secondsBetween(*commandStart, now)};
            if (host.onCommandFinished) host.onCommandFinished(finished);
            if (commandLine && !commandLine->empty()) lastCommand = commandLine;
            if (keep && keptRunning) banner = host.keptCommandEnded(*this, mark.exitCode);
            commandStart.reset();
            commandLine.reset();
        }
    }
    std::string withBanner;
    std::string_view chunk = data;
    if (!banner.empty()) {
        withBanner.assign(data);
        // The banner goes right behind the end mark, ahead of whatever follows it. In a 100-byte
        // chunk with afterEndMark at 40 it is inserted at 40; without that offset it goes at 100,
        // the end.
        withBanner.insert(scan.afterEndMark.value_or(withBanner.size()), banner);
        chunk = withBanner;
    }
    mirror->feed(chunk);
    dirty = true;
    if (scan.title) scan.title = cutSessionTitle(*scan.title);
    // Compared after the cut, so titles that differ only in the part cut off are not broadcast
    // again.
    if (scan.title && scan.title != oscTitle) {
        oscTitle = scan.title;
        TermMessage title;
        title.op = "title";
        title.session = id;
        title.title = host.sessionTitle(*this);
        host.broadcast(title);
    }
    host.sendOutput(id, chunk);
}

void TermHost::Session::exited() {
    // Whatever the shell wrote before it ended is still shown; a job that holds the
    // terminal on does not keep the session alive.
    drainOutput();
    std::optional<std::int32_t> code;
    int status = 0;
    pid_t reaped;
    do {
        // WNOHANG keeps the loop from blocking here. If nothing is reaped, `code` stays empty and
        // the host is told of an end without a code.
        reaped = ::waitpid(process_.pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == process_.pid) {
        // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 128 + 9 = 137, as shells
        // report it.
        if (WIFEXITED(status)) code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) code = 128 + WTERMSIG(status);
    }
    // A pidfd stays readable after its process has ended, so the watch would fire again. It is
    // removed first because no member may be touched after sessionEnded().
    host_.loop().unwatch(process_.pidfd);
    host_.sessionEnded(*this, code);  // may destroy this session
}

}  // namespace Term
