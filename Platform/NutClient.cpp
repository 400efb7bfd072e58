/*
 * Speaks upsd's line protocol over one non-blocking TCP socket, with a single deadline fixed
 * before the connect and used for each later wait. A request goes out through send, its answer
 * comes back one line at a time through receiveLine, and words splits that line. Answers carry no
 * request id, so an answer must be read to its end before the next request. An ERR answer leaves
 * the session usable, while broken sets spent_ before it throws; listAll reads that flag to choose
 * between the next UPS and giving up.
 */
#include "Platform/NutClient.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Nut {

namespace nutClient {
namespace {

// upsd's answers are short; a server that sends more is not one we can use.
constexpr std::size_t longestLine = 64 * 1024;
// Counted over the whole session, not per answer: received_ is never set back, so this also ends a
// list that never reaches its END line.
constexpr std::size_t mostReceived = 1024 * 1024;

// `seconds` from now, held between 0 and an hour.
std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
    using namespace std::chrono;
    // NaN and the infinities become 0, a deadline that has already passed. Without the check they
    // could reach the cast to the clock's integer ticks, which is undefined for values that do not
    // fit.
    const double bounded = std::isfinite(seconds) ? std::min(std::max(seconds, 0.0), 3600.0) : 0.0;
    return steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(bounded));
}

// Milliseconds left until `deadline`, 0 when it has passed.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A passed deadline must not come out negative, because poll takes a negative timeout as "wait
    // forever". With 0 it only looks at the socket and returns.
    if (left.count() <= 0) return 0;
    return left.count() > 60'000 ? 60'000 : static_cast<int>(left.count());
}

// Waits for `events` on `fd` until the deadline; a signal only shortens the wait left.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        // poll also returns 1 for POLLERR and POLLHUP, which it reports unasked. The caller's next
        // send, recv or getsockopt then meets the actual error.
        if (ready == 1) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A socket connected to the numeric address, or -1 with `why` set.
int connectTo(const Server& server, std::chrono::steady_clock::time_point deadline, std::string& why) {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, server.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(server.port);
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, server.host.c_str(), &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(server.port);
        length = sizeof(sockaddr_in6);
    } else {
        why = "not a numeric address: " + server.host;
        return -1;
    }
    // Non-blocking from the start: connect then returns EINPROGRESS at once and the waiting is
    // done in waitFor, under the deadline.
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why = "no socket";
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        int pending = errno;
        if (pending == EINPROGRESS) {
            // Stands if the wait runs out. If the socket becomes writable, SO_ERROR overwrites it
            // with the outcome, 0 for a connection made or an error such as ECONNREFUSED.
            pending = ETIMEDOUT;
            if (waitFor(fd, POLLOUT, deadline)) {
                socklen_t size = sizeof pending;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) pending = errno;
            }
        }
        if (pending != 0) {
            ::close(fd);
            why = pending == ETIMEDOUT ? "no connection in time" : "connection refused or failed";
            return -1;
        }
    }
    return fd;
}

}  // namespace
}  // namespace nutClient

// Takes over the descriptor, which the destructor closes.
Session::Session(int fd, std::chrono::steady_clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

Session::Session(const Server& server, double seconds) : deadline_(nutClient::deadlineAfter(seconds)) {
    std::string why;
    fd_ = nutClient::connectTo(server, deadline_, why);
    // The destructor does not run for a constructor that throws; nothing leaks, since connectTo
    // has closed its socket before returning -1.
    if (fd_ < 0) throw NutError(why);
}

std::unique_ptr<Session> Session::reach(const Server& server, double seconds) {
    // Worked out once and handed to the session, so the time spent connecting comes off the time
    // left for the requests.
    const std::chrono::steady_clock::time_point deadline = nutClient::deadlineAfter(seconds);
    std::string why;
    const int fd = nutClient::connectTo(server, deadline, why);
    if (fd < 0) return nullptr;
    return std::unique_ptr<Session>(new Session(fd, deadline));
}

Session::~Session() {
    if (fd_ >= 0) ::close(fd_);
}

void Session::broken(const std::string& why) {
    spent_ = true;
    throw NutError(why);
}

void Session::send(const std::string& line) {
    std::string out = line + "\n";
    std::size_t sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
        // would by default end the process. A partial write only advances `sent`, and the loop
        // sends the rest.
        ssize_t n = ::send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!nutClient::waitFor(fd_, POLLOUT, deadline_)) broken("upsd does not take the request in time");
        } else {
            broken("the connection to upsd broke");
        }
    }
}

std::string Session::receiveLine() {
    for (;;) {
        // Looks in the buffer before the socket, since one recv may bring several lines. After
        // "BEGIN LIST UPS\nUPS a" the first call returns the BEGIN line and "UPS a" stays for the
        // next, which reads on until its newline.
        if (auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        // Reached only when the buffer holds no newline, so its size is that of one unfinished
        // line.
        if (buffer_.size() > nutClient::longestLine) broken("upsd sent a line too long");
        if (!nutClient::waitFor(fd_, POLLIN, deadline_)) broken("upsd did not answer in time");
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // 0 means upsd ended the connection; an unfinished line left in the buffer is not handed
        // on.
        if (n <= 0) broken("upsd closed the connection");
        received_ += static_cast<std::size_t>(n);
        if (received_ > nutClient::mostReceived) broken("upsd sent too much");
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::vector<std::string>> Session::list(const std::string& what) {
    send("LIST " + what);
    std::vector<std::string> first = words(receiveLine());
    // Thrown directly, not through broken: the refusal is a single line, so nothing of it is left
    // to be mistaken for the next answer.
    if (!first.empty() && first[0] == "ERR") throw NutError("upsd refused LIST " + what);
    if (first != words("BEGIN LIST " + what)) broken("upsd answered LIST " + what + " out of turn");
    std::vector<std::string> end = words("END LIST " + what);
    std::vector<std::vector<std::string>> lines;
    for (;;) {
        std::vector<std::string> line = words(receiveLine());
        // The whole line has to match, including the UPS name in "END LIST VAR <ups>"; other lines
        // are kept for the caller to filter.
        if (line == end) return lines;
        lines.push_back(std::move(line));
    }
}

std::vector<std::string> Session::listUps() {
    std::vector<std::string> names;
    // UPS <name> "<description>"
    for (const auto& line : list("UPS")) {
        if (line.size() >= 2 && line[0] == "UPS" && isSafeName(line[1])) names.push_back(line[1]);
    }
    return names;
}

std::map<std::string, std::string> Session::listVariables(const std::string& ups) {
    if (!isSafeName(ups)) throw NutError("a UPS name that cannot be asked for");
    std::map<std::string, std::string> variables;
    // VAR <ups> <name> "<value>"
    for (const auto& line : list("VAR " + ups)) {
        // Lines of another shape or for another UPS are skipped without an error. If a name comes
        // twice, the later value wins.
        if (line.size() >= 4 && line[0] == "VAR" && line[1] == ups) variables[line[2]] = line[3];
    }
    return variables;
}

std::optional<std::string> Session::variable(const std::string& ups, const std::string& name) {
    if (!isSafeName(ups) || !isSafeName(name)) throw NutError("a name that cannot be asked for");
    send("GET VAR " + ups + " " + name);
    std::vector<std::string> line = words(receiveLine());
    if (!line.empty() && line[0] == "ERR") return std::nullopt;
    // The names must be the ones asked for, so that a value belonging to another request is not
    // returned as this one's.
    if (line.size() < 4 || line[0] != "VAR" || line[1] != ups || line[2] != name)
        broken("upsd answered GET VAR out of turn");
    return line[3];
}

std::optional<std::vector<Ups>> listAll(const Server& server, double seconds) {
    const std::unique_ptr<Session> session = Session::reach(server, seconds);
    if (!session) return std::nullopt;
    try {
        std::vector<Ups> all;
        for (const std::string& name : session->listUps()) {
            // A UPS refused with ERR leaves the conversation usable: its answer was one line.
            try {
                all.push_back(Ups{name, session->listVariables(name)});
            } catch (const NutError&) {
                // Rethrown to the outer handler, which drops the UPSs gathered so far. The result
                // is thus never a list cut short by a broken connection, and an empty list means
                // upsd answered but named no usable UPS.
                if (session->spent()) throw;
            }
        }
        return all;
    } catch (const NutError&) {
        return std::nullopt;
    }
}

// For example, VAR u ups.model "Back \"X\" 700" gives four words, the last being Back "X" 700. A
// quoted empty value "" still yields an empty word, so the size checks of the callers hold for it.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = line[i] == '"';
        if (quoted) ++i;
        while (i < line.size()) {
            char c = line[i];
            // Escapes work outside quotes too. A lone backslash at the very end has nothing to
            // escape and is kept as a character.
            if (c == '\\' && i + 1 < line.size()) {
                word += line[i + 1];
                i += 2;
                continue;
            }
            // A closing quote ends the word even with no space after it, so "a"b gives a and b. A
            // quote inside a word that began without one is an ordinary character.
            if (quoted ? c == '"' : (c == ' ' || c == '\t')) {
                ++i;
                break;
            }
            word += c;
            ++i;
        }
        out.push_back(std::move(word));
    }
    return out;
}

bool isSafeName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        // Control characters, the newline among them, fall under the first test. Bytes above 127
        // are refused either way: negative where char is signed, above '~' where it is not.
        if (c <= ' ' || c > '~' || c == '"' || c == '\\') return false;
    }
    return true;
}

}  // namespace Nut
