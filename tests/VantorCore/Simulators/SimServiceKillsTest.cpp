/*
 * Checks SimService::killsService against a table of shell commands with written-out answers, from
 * plain kills of the simulator service to harmless commands that merely mention it.
 */
#include "VantorCore/Simulators/SimService.hpp"

#include <gtest/gtest.h>

namespace simServiceKillsTest {

namespace {

TEST(SimServiceKills, CommandsThatStopTheService) {
    struct Case {
        const char* command;
        bool kills;
    };
    // Position decides many of these cases. After "make &&" and a tab a new command begins, so
    // killall counts, whereas after "echo done" or a quote it is just an argument. A semicolon
    // cuts the name off from "killall Finder". Substitution is recognised as $( ) but not in
    // backquotes.
    const Case cases[] = {
        {"killall com.apple.CoreSimulator.CoreSimulatorService", true},
        {"cd x; sudo pkill -f CoreSimulator", true},
        {"/usr/bin/killall -9 CoreSimulatorService", true},
        {"(killall CoreSimulatorService)", true},
        {"make &&\tkillall CoreSimulator", true},
        {"launchctl kickstart -k gui/501/com.apple.CoreSimulator.CoreSimulatorService", true},
        {"launchctl bootout gui/501/com.apple.CoreSimulator.CoreSimulatorService", true},
        {"launchctl list | grep CoreSimulator", false},
        {"kill $(pgrep CoreSimulator)", true},
        {"kill -9 `pgrep CoreSimulator`", false},
        {"kill 123 CoreSimulator", false},
        {"xcrun simctl shutdown all", true},
        {"simctl shutdown all", true},
        {"ls\nxcrun simctl shutdown all", true},
        {"xcrun simctl shutdown " "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", false},
        {"xcrun simctl shutdown allDevices", false},
        {"echo 'killall CoreSimulator'", false},
        {"echo done killall CoreSimulator", false},
        {"killall Finder; echo CoreSimulator", false},
        {"mykillall CoreSimulator", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SimService::killsService(c.command), c.kills) << c.command;
}

}  // namespace

}  // namespace simServiceKillsTest
