// A host that goes away while a session of it is ending: the session is let go of while
// the host's loop can still take its descriptors back.

#include "TermCore/Host/HostHarness.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace termHostEndTest {
namespace {

using hostHarness::Client;
using hostHarness::message;
using hostHarness::ScratchHome;

// Each round ends a session's shell and, at once, the host: the shell's end is seen in
// the loop's last rounds, beside the host's own stop, and what the loop drops or runs
// last holds that session.
TEST(TermHostEnd, ASessionEndingAsItsHostGoesAwayIsLetGoOfSafely) {
    for (int round = 0; round < 40; ++round) {
        ScratchHome scratch;
        auto host = std::make_unique<hostHarness::Host>(scratch);
        pid_t pid = 0;
        {
            Client client(scratch.socket());
            ASSERT_TRUE(client.connected());
            const std::string id = client.create(std::string("sleep 600"));
            ASSERT_FALSE(id.empty()) << "round " << round;
            client.send(message("list"));
            auto list = client.next("sessions");
            ASSERT_TRUE(list && list->sessions && list->sessions->size() == 1) << "round " << round;
            pid = static_cast<pid_t>(list->sessions->at(0).pid);
        }
        ASSERT_GT(pid, 1);
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        host.reset();
    }
}

}  // namespace
}  // namespace termHostEndTest
