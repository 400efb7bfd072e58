// The hand-made test for commands that stop the simulator service answers as the
// regular expression it stands for, case by case, and reads command lines built to make
// a backtracking search start over at every word.

#include "VantorCore/Simulators/SimService.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <gtest/gtest.h>

namespace simServiceKillsPatternTest {

namespace {

// Four forms are joined here: killall or pkill where a command starts, launchctl with a stopping
// verb, kill with a substitution that contains the name, and a shutdown of all simulators. The
// classes that exclude separators keep a match within one command, so "killall x | grep
// CoreSimulator" fails at the pipe. Inside a substitution only a closing parenthesis ends the
// search, so "kill $(a; pgrep CoreSimulator)" matches.
const char* const killsExpression =
    R"re((?:^|[;&|\n(])\s*(?:sudo\s+)?(?:/usr/bin/)?(killall|pkill)\b[^;&|\n]*CoreSimulator)re"
    R"re(|\blaunchctl\b[^;&|\n]*\b(kickstart|stop|bootout|kill|remove)\b[^;&|\n]*CoreSimulator)re"
    R"re(|\bkill\b[^;&|\n]*\$\([^)]*CoreSimulator)re"
    R"re(|(?:^|[;&|\n(])\s*(?:xcrun\s+)?simctl\s+shutdown\s+all\b)re";

TEST(SimServiceKillsPattern, AnswersAsTheExpressionDoes) {
    // No answers are listed, because the expression supplies them. In "launchctl print
    // CoreSimulator stop" the name comes before the verb, so it does not match. In "kill $(a)
    // $(pgrep CoreSimulator)" the first substitution closes without the name, but the second one
    // holds it.
    const std::vector<std::string> commands = {
        "killall CoreSimulatorService",
        "  killall CoreSimulatorService",
        "\xE3\x80\x80killall CoreSimulatorService",  // an ideographic space
        "\vkillall CoreSimulatorService",
        "\xC2\x85killall CoreSimulatorService",  // next line
        "\xE2\x80\x8Bkillall CoreSimulatorService",  // a zero-width space is no white space
        "sudo  /usr/bin/pkill -9 CoreSimulator",
        "sudo/usr/bin/pkill CoreSimulator",
        "sudo\n pkill CoreSimulator",
        "x(pkill CoreSimulator)",
        "((((killall x; CoreSimulator",
        "killall x | grep CoreSimulator",
        "killallx CoreSimulator",
        "pkill\xCC\x81 CoreSimulator",
        "echo; \n\n ;  killall CoreSimulator",
        "launchctl kickstart -k gui/501/com.apple.CoreSimulator.CoreSimulatorService",
        "launchctl list; stop CoreSimulator",
        "launchctl print CoreSimulator stop",
        "launchctl x stop y CoreSimulator",
        "launchctl stopx CoreSimulator",
        "launchctlkill CoreSimulator",
        "launchctl launchctl remove CoreSimulator",
        "launchctl x; launchctl bootout CoreSimulator",
        "kill $(pgrep CoreSimulator)",
        "kill $(a) $(pgrep CoreSimulator)",
        "kill $(a; pgrep CoreSimulator)",
        "kill $(a) ; $(pgrep CoreSimulator)",
        "kill x; kill $(pgrep CoreSimulator)",
        "skill $(pgrep CoreSimulator)",
        "kill$(pgrep CoreSimulator)",
        "kill $(pgrep Core) CoreSimulator",
        "xcrun simctl shutdown all",
        "xcrun  simctl\tshutdown all;",
        "xcrunsimctl shutdown all",
        "xcrun simctl shutdown all_devices",
        "xcrun simctl shutdown all\xCC\x81",
        "echo simctl shutdown all",
        "(simctl shutdown all)",
        "simctl shutdown\nall",
        "\xFFkillall CoreSimulator",
        ";\xFF killall CoreSimulator",
        "",
        "CoreSimulator",
    };
    const Text::Pattern expression(killsExpression);
    for (const std::string& command : commands)
        EXPECT_EQ(SimService::killsService(command), expression.foundIn(command)) << command;
}

TEST(SimServiceKillsPattern, LongCommandsOfRepeatedWordsAreRead) {
    // 200 KB of one unit, then the service's name.
    const std::vector<std::pair<std::string, bool>> repeated = {
        {"kill x ", false},     {"launchctl x ", false},   {"(killall x ", true}, {"launchctl stop ", true},
        {"kill $(x) ", false},  {"kill $(x ", true},       {"\n", false},         {"( \n", false},
    };
    // The expected answers are written out, so the expression itself is not run on these texts.
    // "kill $(x) " closes each substitution before the name and is false; "kill $(x " leaves them
    // open and is true.
    for (const auto& [unit, kills] : repeated) {
        std::string command;
        while (command.size() < 200 * 1024) command += unit;
        // The name stands at the very end, so a search from any earlier word has to read on
        // through all that follows. With the 7 bytes of "kill x " that makes 29,258 possible
        // starts.
        command += "CoreSimulator";
        // A failure prints the short unit instead of the whole command.
        EXPECT_EQ(SimService::killsService(command), kills) << unit;
    }
}

}  // namespace

}  // namespace simServiceKillsPatternTest
