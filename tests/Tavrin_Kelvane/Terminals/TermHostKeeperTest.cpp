// What makes the keeper connect to the session host at its checks besides the terminal
// windows: remote access, the assistant's connector, and lending work to paired machines.
// Each of them lives in the host, so each alone must bring it up.

#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "Tavrin_Kelvane/Terminals/TermHostKeeper.hpp"

#include <gtest/gtest.h>

namespace TermHostKeeperTest {
namespace {

TEST(TermHostKeeper, RemoteAccessTheConnectorOrActiveRunnersNeedTheHost) {
    struct Case {
        const char* what;
        bool remote;
        bool connector;
        bool runnersOn;
        int runners;
        bool needed;
    };
    const Case cases[] = {
        {"nothing switched on", false, false, false, 0, false},
        {"remote access", true, false, false, 0, true},
        {"the assistant's connector", false, true, false, 0, true},
        {"runners switched on with a machine", false, false, true, 1, true},
        {"runners switched on without a machine", false, false, true, 0, false},
        {"a machine listed, runners off", false, false, false, 1, false},
    };
    for (const Case& c : cases) {
        RemoteIdentity::setEnabled(c.remote);
        ClaudeRemote::Settings connector;
        connector.enabled = c.connector;
        ClaudeRemote::saveSettings(connector);
        RunnersConfig runners;
        runners.enabled = c.runnersOn;
        for (int i = 0; i < c.runners; ++i)
            runners.runners.push_back(RunnerTarget{"mini-" + std::to_string(i), "Mac mini", {std::string(32, 'a')}, std::nullopt});
        runners.save();

        TermHostKeeper::Options options = TermHostKeeper::standardOptions();
        ASSERT_TRUE(options.needed) << c.what;
        EXPECT_EQ(options.needed(), c.needed) << c.what;
    }
}

}  // namespace
}  // namespace TermHostKeeperTest
