#include "VantorCore/Simulators/SimService.hpp"

#include "VantorCore/Text/Pattern.hpp"

#include <cstdio>
#include <cstdlib>

namespace SimService {

namespace {

constexpr std::string_view killsPattern =
    R"re((?:^|[;&|\n(])\s*(?:sudo\s+)?(?:/usr/bin/)?(killall|pkill)\b[^;&|\n]*CoreSimulator)re"
    R"re(|\blaunchctl\b[^;&|\n]*\b(kickstart|stop|bootout|kill|remove)\b[^;&|\n]*CoreSimulator)re"
    R"re(|\bkill\b[^;&|\n]*\$\([^)]*CoreSimulator)re"
    R"re(|(?:^|[;&|\n(])\s*(?:xcrun\s+)?simctl\s+shutdown\s+all\b)re";

const Text::Pattern& compiledKillsPattern() {
    static const Text::Pattern pattern = [] {
        try {
            return Text::Pattern(killsPattern);
        } catch (const Text::PatternError& error) {
            // The pattern is fixed text: failing to compile it is a fault in this file.
            std::fprintf(stderr, "simulator service kill pattern: %s\n", error.what());
            std::abort();
        }
    }();
    return pattern;
}

}  // namespace

bool killsService(std::string_view command) {
    // Every form names the service or simctl: most commands are told apart without
    // starting the expression engine, which costs more than the rest of a hook call.
    if (command.find("CoreSimulator") == std::string_view::npos && command.find("simctl") == std::string_view::npos)
        return false;
    return compiledKillsPattern().foundIn(command);
}

}  // namespace SimService
