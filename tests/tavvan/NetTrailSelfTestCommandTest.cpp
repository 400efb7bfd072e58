// `tavvan nettrail-selftest`: the self-test's traffic as listeners of the test's own
// receive it, and its ends when ports are bad or a listener never accepts; the attempt to
// the silent documentation address, inside a network namespace of the test's own.

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/LoopbackListener.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>

namespace netTrailSelfTestCommandTest {
namespace {

// The command's own deadlines end it within 5 s of starting, a listener that never accepts
// included; a connect left to the kernel waits for its handshake retries, over a minute.
// The bound tells the two apart with room for a sanitized build's start on a loaded machine.
constexpr double endsOnItsOwnDeadlines = 30.0;

using tavvantest::Ran;
using tavvantest::runTavvan;

// A loopback listener on a port the system picks.
struct Listener : LoopbackListener {
    using LoopbackListener::LoopbackListener;
    // What one connection sends until it closes.
    std::string received() const {
        int connection = ::accept(fd(), nullptr, nullptr);
        std::string bytes;
        char buffer[8192];
        for (ssize_t n; connection >= 0 && (n = ::read(connection, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
        if (connection >= 0) ::close(connection);
        return bytes;
    }
};

struct Timed {
    Ran ran;
    double seconds = 0;
};

std::future<Timed> start(const std::vector<std::string>& arguments) {
    return std::async(std::launch::async, [arguments] {
        double begin = Clock::monotonicSeconds();
        Ran ran = runTavvan(arguments);
        return Timed{ran, Clock::monotonicSeconds() - begin};
    });
}

// Runs `body` in a child inside new user and network namespaces with only the loopback
// up, so nothing the command sends leaves this machine (the silent address has no route
// there). The child's status: `body`'s result, 77 when the namespaces cannot be made.
int inOwnNetwork(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(77);
        auto put = [](const char* path, const std::string& text) {
            int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        put("/proc/self/setgroups", "deny");
        put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0) ::_exit(77);
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) ::_exit(77);
        ::close(fd);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A check inside the child: says what failed on standard error.
bool check(bool holds, const std::string& what) {
    if (!holds) std::fprintf(stderr, "failed: %s\n", what.c_str());
    return holds;
}

TEST(NetTrailSelfTestCommandTest, SendsTheExpectedBytesToEachListener) {
    int status = inOwnNetwork([] {
        Listener tcp4(AF_INET, SOCK_STREAM), tcp6(AF_INET6, SOCK_STREAM), udp(AF_INET, SOCK_DGRAM);
        if (!check(bool(tcp4) && bool(udp), "loopback listeners")) return 1;
        std::string p6 = tcp6 ? std::to_string(tcp6.port()) : "0";
        auto child = start({"nettrail-selftest", std::to_string(tcp4.port()), p6, std::to_string(udp.port())});
        auto fromV6 = std::async(std::launch::async, [&] { return bool(tcp6) ? tcp6.received() : std::string(4000, '*'); });
        bool ok = check(tcp4.received() == std::string(4000, '*'), "4000 stars over TCP IPv4");
        ok = check(fromV6.get() == std::string(4000, '*'), "4000 stars over TCP IPv6") && ok;
        char datagram[2048];
        ssize_t got = ::recv(udp.fd(), datagram, sizeof datagram, 0);
        ok = check(got == 500 && std::string(datagram, 500) == std::string(500, '*'), "500 stars over UDP") && ok;
        Timed done = child.get();
        ok = check(done.ran.status == 0, "status 0") && ok;
        ok = check(done.seconds < endsOnItsOwnDeadlines, "ends in time, took " + std::to_string(done.seconds)) && ok;
        return ok ? 0 : 1;
    });
    if (status == 77) GTEST_SKIP() << "no network namespace of our own here";
    EXPECT_EQ(status, 0);
}

TEST(NetTrailSelfTestCommandTest, ABacklogThatNeverAcceptsStillEndsOnItsOwnDeadlines) {
    int status = inOwnNetwork([] {
        // Backlog 0: one connection waits to be accepted, every later handshake is dropped.
        Listener full(AF_INET, SOCK_STREAM, 0);
        if (!check(bool(full), "loopback listener")) return 1;
        for (int i = 0; i < 3; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(full.port());
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        Timed done = start({"nettrail-selftest", std::to_string(full.port()), "0", "0"}).get();
        bool ok = check(done.ran.status == 0, "status 0");
        return check(done.seconds < endsOnItsOwnDeadlines, "ends in time, took " + std::to_string(done.seconds)) && ok ? 0 : 1;
    });
    if (status == 77) GTEST_SKIP() << "no network namespace of our own here";
    EXPECT_EQ(status, 0);
}

// Runs a script inside new user and network namespaces (unshare -rn); its output and status.
Ran inNamespace(const std::string& script) {
    TestFolder folder;
    Files::writeAtomically(folder / "script.sh", script);
    Ran ran;
    FILE* pipe = ::popen(("unshare -rn sh " + (folder / "script.sh").string() + " 2>&1").c_str(), "r");
    if (!pipe) return ran;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
    int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

TEST(NetTrailSelfTestCommandTest, TriesTheSilentAddressWhateverThePorts) {
    if (inNamespace("ip link set lo up\n").status != 0) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    // A link routing 192.0.2.0/24 (a dummy, or a veth pair where the kernel has none);
    // while the child waits, ss lists its handshakes that got no answer.
    const std::string setUp =
        "set -e\n"
        "ip link add t0 type dummy 2>/dev/null || { ip link add t0 type veth peer name t1; ip link set t1 up; }\n"
        "ip addr add 192.0.2.2/24 dev t0; ip link set t0 up; ip link set lo up\n";
    for (const std::string ports : {"x 70000", "", "0 0 0"}) {
        Ran ran = inNamespace(setUp + std::string(TAVVAN_BINARY) + " nettrail-selftest " + ports +
                              " & child=$!\n"
                              // The attempt is listed from when the child makes it until it
                              // closes it 1.5 s later: looked for until then.
                              "for i in $(seq 400); do\n"
                              "  out=$(ss -Htn state syn-sent); case $out in *192.0.2.1:9*) break ;; esac; sleep 0.05\n"
                              "done\necho \"$out\"\nwait $child\necho status=$?\n");
        EXPECT_EQ(ran.status, 0) << ran.out;
        std::size_t lines = std::count(ran.out.begin(), ran.out.end(), '\n');
        EXPECT_EQ(lines, 2u) << ports << ": " << ran.out;
        EXPECT_NE(ran.out.find("192.0.2.1:9"), std::string::npos) << ran.out;
        EXPECT_NE(ran.out.find("status=0"), std::string::npos) << ran.out;
    }
}

}  // namespace
}  // namespace netTrailSelfTestCommandTest
