// A session host of an older build, standing in for one in the keeper's tests: built as a
// program named `tavvan` and run as `tavvan term-host`, it answers "hello" with the version
// "1.9.0 (40)", lists two sessions and replays a screen for each when attached. It ends on
// SIGTERM.

#include "Platform/UnixSocket.hpp"
#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "TermCore/Host/TermPaths.hpp"

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Set by the SIGTERM handler and read by the loop in main. The handler does nothing else, so
// removing the socket file is left to main's normal way out.
volatile std::sig_atomic_t stopping = 0;

// MSG_NOSIGNAL matters here: writing to a client that has gone then fails quietly instead of
// ending the process with SIGPIPE.
void send(int fd, const Term::TermFrame& frame) {
    std::string bytes = frame.encoded();
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Frames of another kind, unknown ops and an attach without a session get no reply.
void answer(int fd, const Term::TermFrame& frame) {
    if (frame.kind != Term::TermFrame::Kind::control) return;
    const Term::TermMessage& m = frame.message;
    if (m.op == "hello") {
        Term::TermMessage welcome = Term::controlMessage("welcome");
        welcome.client = "1.9.0 (40)";
        send(fd, Term::TermFrame::control(welcome));
    } else if (m.op == "list") {
        Term::TermMessage list = Term::controlMessage("sessions");
        list.sessions = std::vector<Term::TermSessionInfo>{};
        for (const char* id : {"old1", "old2"}) {
            Term::TermSessionInfo s;
            s.id = id;
            s.title = std::string("old ") + id;
            s.cols = 80;
            s.rows = 24;
            list.sessions->push_back(s);
        }
        send(fd, Term::TermFrame::control(list));
    } else if (m.op == "attach" && m.session) {
        // The id isn't checked against the list. Attaching "old1" gives the title "old old1", then
        // the output "screen of old1" after the "attached" reply.
        Term::TermMessage attached = Term::controlMessage("attached", m.session);
        attached.title = "old " + *m.session;
        send(fd, Term::TermFrame::control(attached));
        send(fd, Term::TermFrame::output(*m.session, "screen of " + *m.session + "\r\n"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "term-host") return 2;
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::filesystem::create_directories(Term::TermPaths::supportFolder());
    ::chmod(Term::TermPaths::supportFolder().c_str(), 0700);
    int listener = UnixSocket::listenAt(Term::TermPaths::socketPath());
    // Entry 0 stays the listener; clients follow from index 1.
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::map<int, Term::TermFrameReader> readers;
    while (!stopping) {
        // A timeout or an interrupted poll goes back to the loop's test, so a SIGTERM landing just
        // before the poll is noticed within about 200 ms.
        if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0) {
                // Each connection is noted where the test asks.
                if (const char* log = std::getenv("OLD_HOST_LOG")) {
                    if (FILE* f = std::fopen(log, "a")) {
                        std::fputs("connection\n", f);
                        std::fclose(f);
                    }
                }
                // Its revents start at 0, so the loop below passes over this client until the next
                // poll.
                fds.push_back({client, POLLIN, 0});
                readers[client];
            }
        }
        // The index moves on only when an entry is kept, because erasing one shifts the next
        // client into its place.
        for (std::size_t i = 1; i < fds.size();) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) {
                ++i;
                continue;
            }
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                // Descriptor numbers are reused, so a reader left here would pass its state to a
                // later connection.
                readers.erase(fds[i].fd);
                fds.erase(fds.begin() + static_cast<long>(i));
                continue;
            }
            // One read may yield several frames, each answered in order; bytes beyond the buffer
            // make the next poll report the client again.
            for (const auto& frame : readers[fds[i].fd].feed(std::string_view(buffer, static_cast<std::size_t>(n))))
                answer(fds[i].fd, frame);
            ++i;
        }
    }
    ::unlink(Term::TermPaths::socketPath().c_str());
    return 0;
}
