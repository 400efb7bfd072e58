#include "HostHarness.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace termHostIdleTest {
namespace {

using hostHarness::ScratchHome;

// The idle rule looks every 30 seconds: this test waits for one look.
TEST(TermHostIdle, AnIdleHostEndsItselfUnlessRemoteAccessKeepsItUp) {
    ScratchHome scratch;
    std::atomic<int> exits{0};
    std::filesystem::path remote = scratch.data() / "remote";
    std::filesystem::create_directories(remote);

    Term::TermHost kept((scratch.data() / "kept.sock").string());
    kept.remoteFolder = remote;
    kept.idleExit = 1;
    kept.onIdleExit = [&] { ++exits; };
    std::ofstream(remote / "claude-remote.json") << R"({"enabled":true})";

    Term::TermHost idle(scratch.socket());
    idle.remoteFolder = scratch.data() / "no-remote";
    idle.idleExit = 1;
    std::atomic<bool> idleEnded{false};
    idle.onIdleExit = [&] { idleEnded = true; };

    kept.start();
    idle.start();
    ASSERT_TRUE(waitFor([&] { return idleEnded.load(); }, 40));
    EXPECT_FALSE(std::filesystem::exists(scratch.socket()));  // the socket went with it
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(std::filesystem::exists(scratch.data() / "kept.sock"));
}

}  // namespace
}  // namespace termHostIdleTest
