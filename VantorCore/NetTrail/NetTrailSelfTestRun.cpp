#include "VantorCore/NetTrail/NetTrailSelfTestRun.hpp"

#include "Platform/Clock.hpp"
#include "Platform/LoopbackListener.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

extern char** environ;

// Named, so that a build that joins files keeps these apart from other files' helpers.
namespace netTrailSelfTestRunParts {

constexpr double drainLimit = 3.0;

int millisLeft(double end) {
    double left = end - Clock::monotonicSeconds();
    return left > 0 ? static_cast<int>(left * 1000) + 1 : 0;
}

// Takes one connection and reads what it sends, all within `drainLimit` of the start.
void drain(int listener) {
    const double end = Clock::monotonicSeconds() + drainLimit;
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, millisLeft(end)) != 1) return;
    int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    char buffer[8192];
    while (millisLeft(end) > 0) {
        pollfd data{connection, POLLIN, 0};
        if (::poll(&data, 1, std::min(500, millisLeft(end))) != 1) break;
        ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) break;
    }
    ::close(connection);
}

NetAddress loopback(bool v6) { return v6 ? NetAddress::ipv6(0, 1) : NetAddress::ipv4(0x7F000001); }

// Starts `program nettrail-selftest P4 P6 PU` with its standard streams on the null
// device and no other descriptor; its pid, or the reason it did not start.
std::int32_t startChild(const std::string& program, const std::vector<std::string>& ports) {
    std::vector<std::string> words{program, "nettrail-selftest"};
    words.insert(words.end(), ports.begin(), ports.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int error = ::posix_spawn_file_actions_init(&actions); error != 0)
        throw NetTrailSelfTestError(std::strerror(error));
    int error = 0;
    for (int fd = 0; fd < 3 && error == 0; ++fd)
        error = ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    if (error == 0) error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw NetTrailSelfTestError(program + ": " + std::strerror(error));
    return pid;
}

}  // namespace netTrailSelfTestRunParts

struct NetTrailSelfTestRun::Parts {
    LoopbackListener tcp4{AF_INET, SOCK_STREAM};
    LoopbackListener tcp6{AF_INET6, SOCK_STREAM};
    LoopbackListener udp{AF_INET, SOCK_DGRAM};
    std::vector<NetTrailSelfTest::Expected> expected;
    std::vector<NetTrailSelfTest::Seen> seen;
    std::int32_t child = 0;
    bool reaped = false;
    double due = 0;
    std::vector<std::thread> drains;

    ~Parts() {
        for (std::thread& t : drains) t.join();
        endChild();
    }

    // Waits for the child when it has ended; otherwise kills it first.
    void endChild() {
        if (child <= 0 || reaped) return;
        int status = 0;
        pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == 0) {
            ::kill(child, SIGKILL);
            while ((got = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
            }
        }
        reaped = true;
    }
};

NetTrailSelfTestRun::NetTrailSelfTestRun(const std::string& program) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    if (!p.tcp4 || !p.udp) throw NetTrailSelfTestError("no loopback socket");
    const std::string port6 = p.tcp6 ? std::to_string(p.tcp6.port()) : "0";
    p.child = netTrailSelfTestRunParts::startChild(program,
                                                   {std::to_string(p.tcp4.port()), port6, std::to_string(p.udp.port())});
    p.due = Clock::monotonicSeconds() + checkAfter;
    p.expected = {
        {"TCP IPv4", netTrailSelfTestRunParts::loopback(false), p.tcp4.port(), IPPROTO_TCP, 4000},
        {"UDP IPv4", netTrailSelfTestRunParts::loopback(false), p.udp.port(), IPPROTO_UDP, 0},
        {"TEST-NET", NetAddress::ipv4(0xC0000201), 9, IPPROTO_TCP, 0},
    };
    if (p.tcp6)
        p.expected.push_back({"TCP IPv6", netTrailSelfTestRunParts::loopback(true), p.tcp6.port(), IPPROTO_TCP, 4000});
    p.drains.reserve(2);
    try {
        p.drains.emplace_back(netTrailSelfTestRunParts::drain, p.tcp4.fd());
        if (p.tcp6) p.drains.emplace_back(netTrailSelfTestRunParts::drain, p.tcp6.fd());
    } catch (const std::system_error&) {
        // Without a drain the child's sends still fit the socket buffers, and its connects
        // are taken by the backlog; the run goes on.
    }
}

// The parts join the drains, then end the child, then close the listeners.
NetTrailSelfTestRun::~NetTrailSelfTestRun() = default;

std::int32_t NetTrailSelfTestRun::child() const { return parts_->child; }
double NetTrailSelfTestRun::due() const { return parts_->due; }
const std::vector<NetTrailSelfTest::Expected>& NetTrailSelfTestRun::expected() const { return parts_->expected; }

void NetTrailSelfTestRun::see(const NetTrailSelfTest::Seen& seen) { parts_->seen.push_back(seen); }

bool NetTrailSelfTestRun::isChilds(std::int32_t pid, std::int32_t epid) const {
    return pid == parts_->child || (epid >= 1 && epid == parts_->child);
}

std::vector<std::string> NetTrailSelfTestRun::check() {
    std::vector<std::string> failures = NetTrailSelfTest::failures(parts_->expected, parts_->seen, parts_->child);
    parts_->endChild();
    return failures;
}

namespace netTrailSelfTestRunParts {

constexpr std::string_view notePrefix = "self-test";

void dropSelfTestNotes(NetTrailHealth& health) {
    std::erase_if(health.detail, [](const std::string& note) { return note.starts_with(notePrefix); });
}

}  // namespace netTrailSelfTestRunParts

void markSelfTest(NetTrailHealth& health, const std::vector<std::string>& failures, std::size_t probes,
                  NetTrailHealth::State normal, Date now) {
    using State = NetTrailHealth::State;
    // Unavailable because the last run failed every probe, which a pass lifts again.
    const bool failedWhole = health.collector == State::unavailable && health.selfTestOK == false;
    health.lastSelfTest = now;
    health.selfTestOK = failures.empty();
    netTrailSelfTestRunParts::dropSelfTestNotes(health);
    if (failures.empty()) {
        if (health.collector != State::unavailable || failedWhole) health.collector = normal;
        return;
    }
    health.collector = failures.size() >= probes ? State::unavailable : State::degraded;
    std::string note = "self-test: ";
    for (std::size_t i = 0; i < failures.size(); ++i) note += (i ? "; " : "") + failures[i];
    health.detail.push_back(std::move(note));
}

void markSelfTestNotRun(NetTrailHealth& health, const std::string& reason) {
    // One note at a time: a run that keeps failing to start does not pile them up.
    netTrailSelfTestRunParts::dropSelfTestNotes(health);
    health.collector = NetTrailHealth::State::degraded;
    health.detail.push_back("self-test: " + reason);
}
