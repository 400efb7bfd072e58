// fake-quillo SOCKET SCRIPT [LOG]: a stand-in for the terminal multiplexer's control
// socket, for tests. It listens at SOCKET and plays SCRIPT, one command a line, to the
// connections it accepts one after another:
//
//   hello           read the client's first two lines and answer the first: {"id":1,...}
//   send TEXT       write TEXT and a line feed
//   sleep SECONDS   wait
//   flood BYTES     write that many bytes without a line feed
//   silent          write nothing more; wait for the client to close
//   close           close this connection and take the next one for the rest of the script
//   exit            end the program
//
// At the end of the script it waits for the client to close, then for further clients,
// to which it only answers hello. LOG (when given) receives "connect pid=PID uid=UID" for
// every connection and every line a client sends, as sent. Lines starting with "#" and
// empty lines of the script are skipped.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string logPath;

void log(const std::string& line) {
    if (logPath.empty()) return;
    std::ofstream(logPath, std::ios::app) << line << "\n" << std::flush;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one line from the client; false when it closed.
bool readLine(int fd, std::string& pending, std::string& line) {
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void waitForClose(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        log(std::string(buffer, static_cast<std::size_t>(n)));
    }
}

int accepted(int listener) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR) {
            if (fd >= 0) {
                ucred peer{};
                socklen_t size = sizeof peer;
                ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size);
                log("connect pid=" + std::to_string(peer.pid) + " uid=" + std::to_string(peer.uid));
            }
            return fd;
        }
    }
}

bool hello(int fd, std::string& pending) {
    std::string line;
    for (int i = 0; i < 2; ++i) {
        if (!readLine(fd, pending, line)) return false;
        log(line);
    }
    return writeAll(fd, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"generation\":1}}\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fake-quillo SOCKET SCRIPT [LOG]\n";
        return 2;
    }
    if (argc > 3) logPath = argv[3];
    std::ifstream scriptFile(argv[2]);
    std::vector<std::string> script;
    for (std::string line; std::getline(scriptFile, line);)
        if (!line.empty() && line[0] != '#') script.push_back(line);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = argv[1];
    // Bound under a name of its own and put in place once it listens: a client that finds the
    // socket can connect at once, however slowly this process got from bind to listen.
    const std::string bound = path + ".new";
    if (listener < 0 || bound.size() >= sizeof address.sun_path) {
        std::cerr << "fake-quillo: cannot listen at " << path << "\n";
        return 1;
    }
    std::memcpy(address.sun_path, bound.c_str(), bound.size() + 1);
    ::unlink(bound.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
        ::rename(bound.c_str(), path.c_str()) != 0) {
        std::cerr << "fake-quillo: cannot listen at " << path << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    int fd = accepted(listener);
    std::string pending;
    for (const std::string& line : script) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
        if (command == "hello") {
            hello(fd, pending);
        } else if (command == "send") {
            writeAll(fd, rest + "\n");
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::strtod(rest.c_str(), nullptr)));
        } else if (command == "flood") {
            std::size_t left = std::strtoull(rest.c_str(), nullptr, 10);
            const std::string chunk(65536, 'x');
            while (left > 0 && writeAll(fd, chunk.substr(0, std::min(left, chunk.size())))) left -= std::min(left, chunk.size());
        } else if (command == "silent") {
            waitForClose(fd);
        } else if (command == "close") {
            ::close(fd);
            pending.clear();
            fd = accepted(listener);
        } else if (command == "exit") {
            return 0;
        }
    }
    for (;;) {
        waitForClose(fd);
        ::close(fd);
        pending.clear();
        fd = accepted(listener);
        hello(fd, pending);
    }
}
