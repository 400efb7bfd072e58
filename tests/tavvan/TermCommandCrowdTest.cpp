// `tavvan term` against a real `tavvan term-host` that another process of the same user
// crowds with connections that say nothing.

#include "RunTavvan.hpp"
#include "TermCore/Host/DescriptorLimit.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/HostPeer.hpp"
#include "TermCore/Host/RawClient.hpp"
#include "TermHostProcess.hpp"
#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace termCommandCrowdTest {
namespace {

using hostHarness::DescriptorLimit;
using hostHarness::ScratchHome;
using tavvantest::runTavvan;

// 2,000 connections opened and held, nothing ever sent on them, against a host with the
// descriptor limit it inherits (a container gives a large one), with 1,024 and with 256, where
// the clients could take every descriptor the host has. Every list is answered while they
// are held, also once the host has let them go.
TEST(TermCommandCrowd, EveryListIsAnsweredWhileThousandsOfSilentConnectionsAreHeld) {
    constexpr int held = 2000;
    const auto room = DescriptorLimit::atLeast(held);
    if (!room.set()) GTEST_SKIP() << "the hard descriptor limit is below what the test holds";
    for (std::optional<rlim_t> files : {std::optional<rlim_t>(), std::optional<rlim_t>(1024), std::optional<rlim_t>(256)}) {
        SCOPED_TRACE(files ? std::to_string(*files) : "inherited");
        ScratchHome scratch;
        ChildGuard host = termHostProcess::startHost({}, files);
        ASSERT_TRUE(waitFor([&] { return hostPeer::hostPid(scratch.socket()) == host; }, 30));
        hostHarness::RawClients silent = hostHarness::holdConnections(scratch.socket(), held);
        ASSERT_EQ(silent.size(), static_cast<std::size_t>(held)) << std::strerror(errno);
        auto listed = [] {
            auto ran = runTavvan({"term", "list"});
            EXPECT_EQ(ran.status, 0);
            EXPECT_EQ(ran.out, "No terminal sessions.\n");
            EXPECT_EQ(ran.err, "");
        };
        for (int i = 0; i < 5; ++i) listed();
        EXPECT_TRUE(hostHarness::allClosedByHost(silent, 60));
        for (int i = 0; i < 2; ++i) listed();
        ::kill(host, SIGTERM);
        EXPECT_EQ(termHostProcess::waitExit(host, 30), 0);
    }
}

}  // namespace
}  // namespace termCommandCrowdTest
