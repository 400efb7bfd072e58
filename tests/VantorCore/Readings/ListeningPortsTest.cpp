/*
 * The tests follow listening ports from the raw scan to the list a user sees and on to stopping a
 * process. `scan` turns a proc tree into Raw entries for one user, and `shown` filters, merges and
 * sorts them, with `detail` shortening the command line. `read` puts a time limit on a scan, and
 * `stop` ends the process behind an entry. The last test takes that path with a real child
 * process, the others use fixed input.
 */
#include "VantorCore/Readings/ListeningPorts.hpp"

#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace listeningPortsTest {

using namespace std::chrono_literals;
using ListeningPorts::Raw;

namespace {

// A fixed tree laid out like /proc keeps the scan results independent of the machine.
const std::filesystem::path ports = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "ports";

Raw raw(int port, std::int32_t pid, std::string path, std::string arguments = "", bool localOnly = false) {
    return Raw{port, pid, "name", std::move(path), std::move(arguments), localOnly};
}

}  // namespace

TEST(ListeningPortsDetail, OneOrTwoWordsFromTheCommandLine) {
    struct Case {
        const char* arguments;
        const char* detail;
    };
    // The program itself is skipped, and so are options before the first word found. That word
    // loses its folders unless it follows `-m`. A second word is added only if it is next, has no
    // digit and is shorter than 15 characters: "node server.js dev" gives both words, "node app.js
    // v2" only the first.
    const Case cases[] = {
        {"python3 /home/u/site/manage.py --port 8000", "manage.py"},   // the option ends the scan
        {"python3 -m http.server 8000", "http.server"},                // the number is dropped
        {"python3 -m pkg/mod serve", "pkg/mod serve"},                 // a module keeps its folders
        {"node server.js dev", "server.js dev"},
        {"node", ""},
        {"node --inspect --trace", ""},
        {"", ""},
        {"node  --inspect   app.js   watch  more", "app.js watch"},    // empty pieces dropped
        {"node app.js averyveryverylongword", "app.js"},               // 15 characters or more
        {"node app.js v2", "app.js"},                                  // a digit
        {"node app.js 14charsw1thdig", "app.js"},
        {"node app.js fourteencharsx", "app.js fourteencharsx"},  // 14 characters
        {"ruby bin/rails/ server", "rails server"},                     // trailing slash ignored
    };
    for (const Case& c : cases) EXPECT_EQ(ListeningPorts::detail(c.arguments), c.detail) << c.arguments;
    // The text is 60 characters long and must come back cut to 40.
    std::string long40(60, 'a');
    EXPECT_EQ(ListeningPorts::detail("x /" + long40), std::string(40, 'a').substr(0, 40));
}

TEST(ListeningPortsShown, FiltersDeduplicatesAndSorts) {
    // Ports 80, 443 and 1023 go because they are below 1024, as their paths are ordinary. The rest
    // are dropped for their path: system folders, an empty path, or an app's own program in
    // Contents/MacOS. The server inside Contents/Frameworks stays.
    std::vector<Raw> list = {
        raw(80, 1, "/usr/bin/python3"),
        raw(443, 2, "/usr/bin/node"),
        raw(5000, 3, "/Applications/Music.app/Contents/MacOS/Helper"),
        raw(5001, 4, "/Applications/Dev.app/Contents/Frameworks/Engine.framework/Versions/A/server", "server --x"),
        raw(5002, 5, "/usr/sbin/cupsd"),
        raw(5003, 6, ""),
        raw(3000, 9, "/usr/bin/node", "node server.js", true),   // 127.0.0.1, found first
        raw(3000, 9, "/usr/bin/node", "node server.js", false),  // the same server again
        raw(3000, 7, "/usr/bin/node", "node other.js"),
        raw(1024, 8, "/usr/bin/ruby", "ruby app.rb"),
        raw(1023, 8, "/usr/bin/ruby", "ruby app.rb"),
        raw(6000, 10, "/sbin/x"), raw(6001, 11, "/System/x"), raw(6002, 12, "/Library/x"), raw(6003, 13, "/usr/libexec/x"),
    };
    auto shown = ListeningPorts::shown(list);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], (ListeningPort{1024, 8, "name", "app.rb", false}));
    // Equal ports are ordered by pid, so 7 comes before 9 although 9 was found first.
    EXPECT_EQ(shown[1], (ListeningPort{3000, 7, "name", "other.js", false}));
    // The two entries for 3000/9 become one, with `localOnly` as in the first.
    EXPECT_EQ(shown[2], (ListeningPort{3000, 9, "name", "server.js", true}));
    EXPECT_EQ(shown[3].port, 5001);
    EXPECT_EQ(shown[2].id(), "3000/9");
}

TEST(ListeningPortsScan, OwnProcessesSocketsInDescriptorOrder) {
    auto found = ListeningPorts::scan(ports, 1000);
    // Descriptors go in numeric order, so 3 comes before 10, which sorting them as text would
    // reverse. Ports are not sorted yet: 8080 comes before 5173 here and after it in `shown`.
    std::vector<Raw> expected = {
        Raw{3000, 10, "node", "/usr/bin/node", "node /home/u/site/server.js", true},   // ::1 on fd 3
        Raw{3000, 10, "node", "/usr/bin/node", "node /home/u/site/server.js", true},   // 127.0.0.1 on fd 10
        Raw{8080, 12, "vite", "/usr/bin/node", "node /home/u/app/node_modules/.bin/vite --port 5173", false},
        Raw{5173, 12, "vite", "/usr/bin/node", "node /home/u/app/node_modules/.bin/vite --port 5173", false},
    };
    EXPECT_EQ(found, expected);  // the root-owned sshd (pid 11) is never looked at
    auto shown = ListeningPorts::shown(found);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (ListeningPort{3000, 10, "node", "server.js", true}));
    EXPECT_EQ(shown[1], (ListeningPort{5173, 12, "vite", "vite", false}));
    EXPECT_EQ(shown[2], (ListeningPort{8080, 12, "vite", "vite", false}));
}

TEST(ListeningPortsRead, SlowScanGivesAbsentNotEmpty) {
    // An absent result tells the caller that the time ran out, which an empty list would pass off
    // as no ports.
    auto slow = ListeningPorts::read(0.05, [] {
        std::this_thread::sleep_for(300ms);
        return std::vector<Raw>{};
    });
    EXPECT_FALSE(slow);
    auto quick = ListeningPorts::read(2.0, [] { return std::vector<Raw>{raw(4000, 5, "/usr/bin/node")}; });
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->size(), 1u);
    std::this_thread::sleep_for(350ms);  // let the slow scan end before the test does
}

TEST(ListeningPortsLive, FindsAndStopsAListeningChild) {
    // The pipe carries the port number to the parent and makes it wait until the child is really
    // listening.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildGuard child = startChild([&] {
        ::close(ready[0]);
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Binding to loopback only is what makes `localOnly` true further down.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 4) != 0) return 2;
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        int port = ntohs(address.sin_port);
        if (::write(ready[1], &port, sizeof port) != sizeof port) return 3;
        // `pause` returns after a handled signal, so it is called again and the child stays until
        // something ends it.
        for (;;) ::pause();
        return 0;
    });
    ::close(ready[1]);
    // The parent has closed its write end, so a child that failed to listen gives end of file here
    // instead of a wait without end.
    int port = 0;
    ASSERT_EQ(::read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(ready[0]);
    // `shown` drops lower ports, and the child would then not be found.
    ASSERT_GE(port, 1024);

    auto shown = ListeningPorts::read(5.0);
    ASSERT_TRUE(shown);
    std::optional<ListeningPort> mine;
    for (const auto& p : *shown) {
        // Other servers on the machine may be listed too, so both pid and port have to match.
        if (p.pid == child && p.port == port) mine = p;
    }
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->localOnly);

    ListeningPort wrongPort = *mine;
    // Going up from 65535 would leave the range of valid ports.
    wrongPort.port = port == 65535 ? 65534 : port + 1;
    // The pid is right but the port is not, so `stop` has to check both before it sends a signal.
    EXPECT_FALSE(ListeningPorts::stop(wrongPort));
    ListeningPort self = *mine;
    // The test process does not hold this port, and a signal sent here would end the test run
    // itself.
    self.pid = ::getpid();
    EXPECT_FALSE(ListeningPorts::stop(self));

    EXPECT_TRUE(ListeningPorts::stop(*mine));
    // Death by a signal is reported as 128 plus its number, so this shows that SIGTERM was enough.
    EXPECT_EQ(waitChild(child), 128 + SIGTERM);
    EXPECT_FALSE(ListeningPorts::stop(*mine));  // gone
}

}  // namespace listeningPortsTest
