#include "HostHarness.hpp"
#include "DescriptorLimit.hpp"
#include "RawClient.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace termHostIdleClientsTest {
namespace {

using hostHarness::Client;
using hostHarness::DescriptorLimit;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::RawClient;
using hostHarness::RawClients;
using hostHarness::ScratchHome;
using Term::TermFrame;

const std::string listFrame = TermFrame::control(message("list")).encoded();

// A fresh connection asks for the sessions, as `tavvan term list` does.
bool aNewcomerIsAnswered(const ScratchHome& scratch) {
    RawClient asking(scratch.socket());
    return asking.connected() && asking.send(listFrame) && asking.next("sessions", 10).has_value();
}

// A window attached to a session still types into it and sees what it prints.
bool stillServed(Client& window, const std::string& id, const std::string& word) {
    window.type(id, word + "\n");
    return window.outputHas(id, word, 30) && !window.closed();
}

// The same user opens many connections, far more than the host has places for: an attacker
// sends nothing on any of them, a leaking client asked once on each, was answered and keeps
// it open. Every newcomer that asks is answered, and the attached window is never the one
// that goes: a silent connection goes within a few seconds, also one that found a place;
// of the leaked ones, the quietest made room.
TEST(TermHostIdleClients, CrowdsOfSilentOrLeakedConnectionsLockOutNeitherANewcomerNorAnAttachedWindow) {
    const auto room = DescriptorLimit::atLeast(2 * 2000);
    if (!room.set()) GTEST_SKIP() << "the hard descriptor limit is below what the test holds";
    ScratchHome scratch;
    Host host(scratch, "/bin/sh");
    Client window(scratch.socket());
    const std::string id = window.create("exec cat");
    ASSERT_FALSE(id.empty());
    struct Crowd {
        int count;
        bool asks;
    };
    for (const Crowd crowd : {Crowd{600, false}, Crowd{2000, false}, Crowd{600, true}}) {
        SCOPED_TRACE(std::to_string(crowd.count) + (crowd.asks ? " leaked" : " silent"));
        RawClients held;
        if (crowd.asks) {
            for (int i = 0; i < crowd.count; ++i) {
                held.push_back(std::make_unique<RawClient>(scratch.socket()));
                if (held.back()->send(listFrame)) (void)held.back()->next("sessions", 0.05);
            }
        } else {
            held = hostHarness::holdConnections(scratch.socket(), crowd.count);
        }
        ASSERT_EQ(held.size(), static_cast<std::size_t>(crowd.count));
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(aNewcomerIsAnswered(scratch)) << i;
        EXPECT_TRUE(stillServed(window, id, "served-" + std::to_string(crowd.count) + (crowd.asks ? "-leaked" : "")));
        if (crowd.asks) EXPECT_TRUE(held.front()->closedByHost(0)) << "the quietest made room";
        else EXPECT_TRUE(hostHarness::allClosedByHost(held, 30));
        EXPECT_TRUE(aNewcomerIsAnswered(scratch));
    }
}

// The same user fills every place of the table with clients that say hello, attach to a
// session and then never read a byte, at the host's own size and under a limit of 1,024
// descriptors (a quarter of which the table takes). The owner is still served: a list, a
// new session, a window's attach and the gateway's link each find a place, and the window
// attached before them keeps working. Those that left what they were sent unread make room.
TEST(TermHostIdleClients, AttachedClientsThatNeverReadMakeRoomForTheOwner) {
    struct Case {
        const char* why;
        int stuck;
        std::optional<rlim_t> descriptorLimit;
    };
    for (const Case& c : {Case{"the host's own size", 512, std::nullopt}, Case{"1,024 descriptors", 256, 1024}}) {
        SCOPED_TRACE(c.why);
        const auto room = c.descriptorLimit ? DescriptorLimit::atMost(*c.descriptorLimit)
                                            // the table takes a quarter of the limit
                                            : DescriptorLimit::atLeast(4 * static_cast<rlim_t>(c.stuck));
        if (!room.set()) GTEST_SKIP() << "the descriptor limit cannot be set as the test needs";
        ScratchHome scratch;
        Host host(scratch, "/bin/sh");
        Client window(scratch.socket());
        const std::string id = window.create("exec cat");
        ASSERT_FALSE(id.empty());
        auto hello = message("hello");
        hello.client = "stuck";
        const std::string attach =
            TermFrame::control(hello).encoded() + TermFrame::control(message("attach", id)).encoded();
        RawClients stuck;
        for (int i = 0; i < c.stuck; ++i) {
            stuck.push_back(std::make_unique<RawClient>(scratch.socket()));
            ASSERT_TRUE(stuck.back()->send(attach)) << i;
        }
        ASSERT_TRUE(waitFor([&] { return host.host.clientCount() == static_cast<std::size_t>(c.stuck); }));
        ASSERT_TRUE(waitFor([&] {
            window.send(message("list"));
            auto list = window.next("sessions", 10);
            return list && !list->sessions->empty() && list->sessions->front().clients == c.stuck;
        }));

        for (int i = 0; i < 3; ++i) EXPECT_TRUE(aNewcomerIsAnswered(scratch)) << i;
        Client creating(scratch.socket());
        EXPECT_FALSE(creating.create("exec cat").empty()) << "a new session";
        Client attaching(scratch.socket());
        attaching.send(message("attach", id));
        EXPECT_TRUE(attaching.next("attached", 30)) << "a window's attach";
        Client gateway(scratch.socket());
        auto remote = message("hello");
        remote.client = "remote";
        gateway.send(remote);
        EXPECT_TRUE(gateway.next("welcome", 30)) << "the gateway's link";
        gateway.send(message("attach", id));
        EXPECT_TRUE(gateway.next("attached", 30)) << "the gateway's attach";
        EXPECT_TRUE(stillServed(window, id, "served"));
        EXPECT_TRUE(stillServed(attaching, id, "attached-too"));
        for (Client* kept : {&window, &creating, &attaching, &gateway}) EXPECT_FALSE(kept->closed());
    }
}

// Which connection makes room when the table is full: the oldest that never spoke, then of
// those attached to nothing one that never said who it is, the one that spoke least lately
// first; an attached one that reads what it is sent never, and a newcomer that finds only
// those is closed at once.
TEST(TermHostIdleClients, TheOldestSilentConnectionGoesFirstAndAnAttachedClientNever) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh", false, [](Term::TermHost& h) { h.maxClients = 5; });
    Client window(scratch.socket());
    const std::string id = window.create("exec cat");
    ASSERT_FALSE(id.empty());
    RawClient named(scratch.socket());
    auto hello = message("hello");
    hello.client = "tool";
    ASSERT_TRUE(named.send(TermFrame::control(hello).encoded()));
    ASSERT_TRUE(named.next("welcome"));
    RawClient spoke(scratch.socket());
    ASSERT_TRUE(spoke.send(listFrame));
    ASSERT_TRUE(spoke.next("sessions"));
    RawClient older(scratch.socket());
    ASSERT_TRUE(older.connected());
    ASSERT_TRUE(waitFor([&] { return host.host.clientCount() == 4; }));
    RawClient newer(scratch.socket());
    ASSERT_TRUE(waitFor([&] { return host.host.clientCount() == 5; }));

    struct Step {
        const char* why;
        RawClient* goes;
        std::vector<RawClient*> stay;
    };
    const Step steps[] = {
        {"the oldest silent one", &older, {&newer, &spoke}},
        {"the other silent one", &newer, {&spoke}},
        // Nobody silent is left.
        {"the nameless one that spoke least lately, not the named one that spoke before it", &spoke, {&named}},
    };
    RawClients newcomers;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        newcomers.push_back(std::make_unique<RawClient>(scratch.socket()));
        ASSERT_TRUE(newcomers.back()->send(listFrame));
        EXPECT_TRUE(newcomers.back()->next("sessions"));
        EXPECT_TRUE(step.goes->closedByHost(30));
        for (RawClient* kept : step.stay) EXPECT_FALSE(kept->closedByHost(0));
    }
    EXPECT_FALSE(newcomers.front()->closedByHost(0));

    // Every place held by an attached client: the newcomer is closed unread.
    named.hangUp();
    newcomers.clear();
    ASSERT_TRUE(waitFor([&] { return host.host.clientCount() == 1; }));
    RawClient a(scratch.socket()), b(scratch.socket()), c(scratch.socket()), d(scratch.socket());
    for (RawClient* attaching : {&a, &b, &c, &d}) {
        ASSERT_TRUE(attaching->send(TermFrame::control(message("attach", id)).encoded()));
        ASSERT_TRUE(attaching->next("attached"));
    }
    RawClient refused(scratch.socket());
    (void)refused.send(listFrame);
    EXPECT_TRUE(refused.closedByHost(30));
    EXPECT_EQ(refused.received(), 0u);
    for (RawClient* attached : {&a, &b, &c, &d}) EXPECT_FALSE(attached->closedByHost(0));
    EXPECT_TRUE(stillServed(window, id, "kept"));
}

// A connection that sends no whole frame within the host's time is closed, whether it
// said nothing or began a frame; one that spoke is not.
TEST(TermHostIdleClients, AConnectionThatSaysNothingInTimeIsClosed) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh", false,
              [](Term::TermHost& h) { h.firstFrameDeadline = std::chrono::milliseconds(500); });
    RawClient spoke(scratch.socket());
    ASSERT_TRUE(spoke.send(listFrame));
    ASSERT_TRUE(spoke.next("sessions"));
    RawClient silent(scratch.socket());
    RawClient begun(scratch.socket());
    ASSERT_TRUE(begun.send(listFrame.substr(0, listFrame.size() - 1)));
    EXPECT_TRUE(silent.closedByHost(30));
    EXPECT_TRUE(begun.closedByHost(30));
    EXPECT_EQ(silent.received() + begun.received(), 0u);
    EXPECT_FALSE(spoke.closedByHost(0));
    ASSERT_TRUE(spoke.send(TermFrame::control(message("hello")).encoded()));
    EXPECT_TRUE(spoke.next("welcome"));
    EXPECT_TRUE(waitFor([&] { return host.host.clientCount() == 1; }));
}

// Every descriptor of the process in use, as a flood of other connections leaves it: the
// host cannot take a newcomer until it lets a silent connection go, and does so.
TEST(TermHostIdleClients, WithTheDescriptorsUsedUpASilentConnectionMakesRoom) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh");
    RawClient silent(scratch.socket());
    ASSERT_TRUE(waitFor([&] { return host.host.clientCount() == 1; }));
    const auto limit = DescriptorLimit::atMost(4096);  // filled in a moment, whatever the container gives
    ASSERT_TRUE(limit.set());
    std::vector<int> filler;
    for (int fd; (fd = ::dup(0)) >= 0;) filler.push_back(fd);
    ASSERT_FALSE(filler.empty());
    ::close(filler.back());  // the newcomer's own end
    filler.pop_back();
    RawClient asking(scratch.socket());
    const bool connected = asking.connected();
    const bool answered = connected && asking.send(listFrame) && asking.next("sessions", 30).has_value();
    for (int fd : filler) ::close(fd);
    ASSERT_TRUE(connected);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(silent.closedByHost(30));
}

}  // namespace
}  // namespace termHostIdleClientsTest
