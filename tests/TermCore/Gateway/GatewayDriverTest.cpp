#include "TermCore/Gateway/GatewayPeers.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/Waiting.hpp"

#include "ProgramLines.hpp"
#include "TermCore/Gateway/LinkAdmission.hpp"
#include "TermCore/Gateway/SilentFlood.hpp"

#include <fstream>
#include <iostream>
#include <sys/resource.h>
#include <thread>

#include <nlohmann/json.hpp>

namespace gatewayDriverTest {
namespace {

using namespace std::chrono_literals;
using gatewayPeers::DeviceLink;
using gatewayPeers::SilentPeer;

std::size_t openDescriptors(pid_t pid) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

class GatewayDriverTest : public PushStoreTest {};

TEST_F(GatewayDriverTest, TwoHundredSilentPeersFromOneAddressLeaveRoomForAPairedDeviceAndGiveTheirDescriptorsBack) {
    Phone phone;
    pair({&phone});
    TestFolder scratch;
    const std::string socket = (scratch.path() / "term.sock").string();
    fakeHost::FakeHost host(socket, {});
    ProgramLines driver({GATEWAY_DRIVER, socket, "--listen", "127.0.0.1", "--registry", (scratch.path() / "registry").string(),
                         "--folder", remote.path().string()});
    std::optional<std::string> listening = driver.lineWith("\"listening\"");
    ASSERT_TRUE(listening);
    const auto port = nlohmann::json::parse(*listening).at("port").get<std::uint16_t>();
    // What the gateway makes at its first link (answer workers and their queues) stays: a
    // paired device's link comes and goes before the count that must come back is taken.
    {
        DeviceLink warm(phone, DeviceLink::tcp(port));
        ASSERT_TRUE(warm.waitReady());
    }
    const std::size_t before = openDescriptors(driver.pid());

    std::vector<std::unique_ptr<SilentPeer>> silent;
    for (int i = 0; i < 200; ++i) silent.push_back(std::make_unique<SilentPeer>("127.0.0.3", port));
    {
        DeviceLink link(phone, DeviceLink::tcp(port));
        EXPECT_TRUE(link.waitReady());
        // The default deadline of 15 s closes every silent peer.
        for (auto& peer : silent) EXPECT_TRUE(peer->closedBy(std::chrono::seconds(40)));
    }
    silent.clear();
    EXPECT_TRUE(waitFor([&] { return openDescriptors(driver.pid()) <= before; }, 30))
        << openDescriptors(driver.pid()) << " open, " << before << " before";
    driver.write("stop\n");
    EXPECT_EQ(driver.wait(), 0);
}

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
long statusKiB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return 0;
}

// The driver's lines read as they come, so that its state lines never fill the pipe and
// hold its queue; standard input closed at the end, which stops it.
struct Drained {
    explicit Drained(ProgramLines& d) : driver(d), thread([this] {
        while (driver.line(std::chrono::hours(1))) {
        }
    }) {}
    ~Drained() {
        driver.closeInput();
        thread.join();
    }
    ProgramLines& driver;
    std::thread thread;
};

// A paired device's link is answered: its handshake, then the session list through the host.
bool served(const Phone& phone, std::uint16_t port) {
    DeviceLink link(phone, DeviceLink::tcp(port));
    if (!link.waitReady()) return false;
    link.send(Term::controlMessage("list"));
    std::optional<Term::TermMessage> answer = link.next();
    return answer && answer->op == "sessions";
}

TEST_F(GatewayDriverTest, HeldFloodsThatSayNothingOrAByteCostAFewBytesEachAndThePhoneIsServedDuringAndAfterEach) {
    Phone phone;
    pair({&phone});
    // The flood holds its connections here: this process may open as many as it is let.
    rlimit was{};
    ::getrlimit(RLIMIT_NOFILE, &was);
    struct LimitBack {
        rlimit was;
        ~LimitBack() { ::setrlimit(RLIMIT_NOFILE, &was); }
    } back{was};
    rlimit raised{was.rlim_max, was.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    for (const rlim_t limit : {rlim_t(1'024), rlim_t(20'000)}) {
        if (limit > was.rlim_max) {
            std::cout << "no flood with a limit of " << limit << ": the hard limit is " << was.rlim_max << "\n";
            continue;
        }
        SCOPED_TRACE("descriptor limit " + std::to_string(limit));
        TestFolder scratch;
        const std::string socket = (scratch.path() / "term.sock").string();
        fakeHost::FakeHost host(socket, [](Term::TermConnection& client, const Term::TermFrame& frame) {
            if (frame.kind != Term::TermFrame::Kind::control || frame.message.op != "list") return;
            Term::TermMessage sessions = Term::controlMessage("sessions");
            sessions.sessions = std::vector<Term::TermSessionInfo>{};
            client.send(Term::TermFrame::control(sessions));
        });
        const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
        ProgramLines driver({"prlimit", nofile, "--", GATEWAY_DRIVER, socket, "--listen", "127.0.0.1", "--registry",
                             (scratch.path() / "registry").string(), "--folder", remote.path().string()});
        std::optional<std::string> listening = driver.lineWith("\"listening\"");
        ASSERT_TRUE(listening);
        const auto port = nlohmann::json::parse(*listening).at("port").get<std::uint16_t>();
        Drained drained(driver);
        EXPECT_TRUE(served(phone, port));
        const std::size_t descriptors = openDescriptors(driver.pid());
        const long start = statusKiB(driver.pid(), "VmRSS");
        const std::size_t room = Term::LinkAdmission::silentRoom(limit);

        // The first round says nothing, the second the first byte of a message's length.
        for (const std::string& says : {std::string(), std::string(1, '\0')}) {
            SCOPED_TRACE(says.empty() ? "saying nothing" : "saying a byte");
            silentFlood::SilentFlood flood(port, 2'700, 3s, says);
            // Once the pool is full and turning over, and again once the flood is over.
            ASSERT_TRUE(waitFor([&] { return flood.figures().opened >= 2 * room; }, 60));
            EXPECT_TRUE(served(phone, port));
            flood.waitEnd();
            EXPECT_TRUE(served(phone, port));
            // None stays past its deadline of 3 s, whatever the machine's load, by much.
            EXPECT_TRUE(flood.waitAllClosed(60s)) << flood.figures().open << " still open";
            const silentFlood::SilentFlood::Figures figures = flood.figures();
            EXPECT_LT(figures.longestHeld, 3s + 5s);
            EXPECT_GT(figures.opened, 2 * room);
        }
        // A silent connection costs the gateway a descriptor and a few bytes: the pool filled
        // and turned over again and again raises the peak by far less than a buffer each.
        const long peak = statusKiB(driver.pid(), "VmHWM");
        EXPECT_LT(peak - start, static_cast<long>(room) * 64) << start << " KiB at the start, peak " << peak;
        EXPECT_TRUE(waitFor([&] { return openDescriptors(driver.pid()) <= descriptors; }, 30))
            << openDescriptors(driver.pid()) << " open, " << descriptors << " before";
    }
}

}  // namespace
}  // namespace gatewayDriverTest
