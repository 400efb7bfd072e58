// The owner's listening ports on a busy machine: every core held by a spinning process,
// 300 of the owner's processes sleeping, and the TCP table as a test run or a build
// leaves it, tens of thousands of connections closed moments ago and waiting out their
// TIME_WAIT. Side by side, the scan that takes the listening sockets from the text tables
// net/tcp and net/tcp6 (every connection printed, the listeners picked out) and the scan
// that asks the kernel's socket diagnostics for its listeners alone; then the read with its
// 5 s deadline, as the tray asks for it. "closed" is the number of connections closed for
// the run (0: the table as the machine had it), "tcp_rows" the rows net/tcp held once they
// were; "absent" counts the reads that missed their deadline, "found" whether this
// process's own listener was among the ports. Run it held to two cores
// (`taskset -c 0,1`) to see a busy two-core machine.

#include "Platform/BeneathFiles.hpp"
#include "Sleepers.hpp"
#include "VantorCore/Readings/ListeningPorts.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace listeningPortsBench {

// One spinning child per processor this process may run on, for the life of the object;
// killed and reaped by the destructor, and by the kernel when this process dies first.
class Spinners {
public:
    Spinners() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        int count = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(0);
                for (unsigned long n = 0;; ++n) benchmark::DoNotOptimize(n);
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (pid_t p : pids_) ::kill(p, SIGKILL);
        for (pid_t p : pids_) {
            while (::waitpid(p, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::vector<pid_t> pids_;
};

using Socket = BeneathFiles::Descriptor;

// A listener of this process on 127.0.0.1, on a port the kernel picks; port 0 when none.
int listenOnLoopback(const Socket& s) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s.get() < 0 || ::bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s.get(), 64) != 0)
        return 0;
    socklen_t length = sizeof address;
    if (::getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

// Opens and closes `count` connections to `port`, the accepting side first, so each one
// leaves an entry in TIME_WAIT on the listener's port (none of the machine's ephemeral
// ports stays taken). Nothing runs on: the kernel drops the entries a minute later.
void closeConnections(const Socket& listener, int port, int count) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    for (int i = 0; i < count; ++i) {
        Socket client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (client.get() < 0 || ::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        Socket accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (accepted.get() < 0) return;
        ::shutdown(accepted.get(), SHUT_RDWR);
        char byte;
        while (::read(client.get(), &byte, 1) > 0) {
        }
    }
}

double tcpRows() {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    double rows = -1;  // the heading
    while (std::getline(table, line)) ++rows;
    return rows;
}

// range(0): 0 the text tables, 1 the kernel's listeners, 2 the read with its deadline;
// range(1): the connections closed before the run.
void BM_ListeningPortsBesideBusyCores(benchmark::State& state) {
    Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int port = listenOnLoopback(listener);
    if (port == 0) {
        state.SkipWithError("no listener on 127.0.0.1");
        return;
    }
    closeConnections(listener, port, static_cast<int>(state.range(1)));
    const double rows = tcpRows();
    Sleepers sleepers(300);
    Spinners spinners;
    const auto own = static_cast<std::uint32_t>(::getuid());
    double absent = 0, found = 1;
    for (auto _ : state) {
        std::vector<ListeningPort> shown;
        switch (state.range(0)) {
        case 0: shown = ListeningPorts::shown(ListeningPorts::scan("/proc", own)); break;
        case 1: shown = ListeningPorts::shown(ListeningPorts::scan()); break;
        default:
            if (auto read = ListeningPorts::read(5.0)) shown = std::move(*read);
            else ++absent;
            break;
        }
        bool mine = false;
        for (const ListeningPort& p : shown) mine = mine || (p.pid == ::getpid() && p.port == port);
        if (!mine) found = 0;
    }
    static const char* names[] = {"text tables", "kernel listeners", "read(5.0)"};
    state.SetLabel(names[state.range(0)]);
    state.counters["closed"] = static_cast<double>(state.range(1));
    state.counters["tcp_rows"] = rows;
    state.counters["absent"] = absent;
    state.counters["found"] = found;
}
BENCHMARK(BM_ListeningPortsBesideBusyCores)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})
    ->Args({0, 20000})->Args({1, 20000})->Args({2, 20000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace listeningPortsBench
