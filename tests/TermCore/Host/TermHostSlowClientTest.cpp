#include "HostHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace termHostSlowClientTest {
namespace {

using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;

// A client that attaches to a session and then never reads.
int stuckClient(const std::string& path, const std::string& session) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string attach = Term::TermFrame::control(message("attach", session)).encoded();
    (void)!::write(fd, attach.data(), attach.size());
    return fd;
}

std::int64_t clientsOf(Client& client, const std::string& id) {
    client.send(message("list"));
    auto list = client.next("sessions", 2);
    if (!list) return -1;
    for (const auto& s : *list->sessions)
        if (s.id == id) return s.clients;
    return -1;
}

TEST(TermHostSlowClient, AClientThatNeverReadsIsDroppedAndOthersKeepReceiving) {
    ScratchHome scratch;
    Host host(scratch, "/bin/bash");
    Client reader(scratch.socket(), false);
    std::string id = reader.create();
    ASSERT_FALSE(id.empty());
    int stuck = stuckClient(scratch.socket(), id);
    ASSERT_GE(stuck, 0);
    ASSERT_TRUE(waitFor([&] { return clientsOf(reader, id) == 2; }));

    reader.type(id, "yes 'a line of output for every client'\r");
    // Far faster than the 5-second stall: the stuck client's queue passes 32 MiB.
    ASSERT_TRUE(waitFor([&] { return clientsOf(reader, id) == 1; }, 20));
    std::size_t before = reader.outputBytes();
    EXPECT_TRUE(waitFor([&] { return reader.outputBytes() > before + 1024 * 1024; }));
    EXPECT_FALSE(reader.closed());
    reader.type(id, "\x03");
    ::close(stuck);
}

// Many clients attach and then stop reading while a session prints far more than the
// host lets them hold all together: what they have not taken never passes that ceiling,
// the ones that took nothing for longest go first, and the reader goes on receiving.
TEST(TermHostSlowClient, ClientsThatStopReadingHoldNoMoreThanTheHostsCeilingAllTogether) {
    constexpr std::size_t ceiling = 8 * 1024 * 1024;
    ScratchHome scratch;
    Host host(scratch, "/bin/bash", false, [](Term::TermHost& h) { h.unsentCeiling = ceiling; });
    Client reader(scratch.socket(), false);
    std::string id = reader.create();
    ASSERT_FALSE(id.empty());
    struct Closing {
        std::vector<int> fds;
        ~Closing() {
            for (int fd : fds) ::close(fd);
        }
    } stuck;
    constexpr int count = 20;
    for (int i = 0; i < count; ++i) {
        stuck.fds.push_back(stuckClient(scratch.socket(), id));
        ASSERT_GE(stuck.fds.back(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return clientsOf(reader, id) == count + 1; }));

    reader.type(id, "yes 'a line of output for every client'\r");
    std::size_t most = 0;
    // Well before their own 32 MiB or the 5-second stall, the host's ceiling closes them.
    const bool allGone = waitFor([&] {
        most = std::max(most, host.host.unsentBytes());
        return clientsOf(reader, id) == 1;
    }, 60);
    reader.type(id, "\x03");
    EXPECT_TRUE(allGone);
    EXPECT_LE(most, ceiling);
    EXPECT_GT(most, 0u);
    std::size_t before = reader.outputBytes();
    EXPECT_TRUE(waitFor([&] { return reader.outputBytes() > before; }));
    EXPECT_FALSE(reader.closed());
}

TEST(TermHostSlowClient, AHugeScreenReplaysInFramesAReaderAccepts) {
    ScratchHome scratch;
    Host host(scratch, "/bin/bash");
    Client client(scratch.socket());
    // A million cells of distinct colours: its replay passes one frame's limit.
    std::string id = client.create(
        "awk 'BEGIN{for(i=0;i<1000000;i++) printf \"\\033[38;2;%d;%d;%dm#\", i%256, int(i/256)%256, int(i/65536)}'; "
        "echo; echo painted; sleep 1000",
        1000, 1000);
    // Painting and replaying a million cells takes minutes on a loaded machine under the
    // sanitizer; the waits end as soon as the word comes.
    ASSERT_TRUE(client.outputHas(id, "painted", 600));
    Client late(scratch.socket());
    late.send(message("attach", id));
    ASSERT_TRUE(late.next("attached", 600));
    ASSERT_TRUE(late.outputHas(id, "painted", 600));
    EXPECT_FALSE(late.closed());
    std::size_t frames = 0;
    for (const auto& f : late.frames())
        if (f.kind == Term::TermFrame::Kind::output) ++frames;
    EXPECT_GE(frames, 2u);
    EXPECT_GT(late.output(id).size(), Term::TermFrame::maxBody);
}

}  // namespace
}  // namespace termHostSlowClientTest
