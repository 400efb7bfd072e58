#include "HostHarness.hpp"
#include "TermCore/Host/TermPaths.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace termHostEnvironmentTest {
namespace {

using hostHarness::ScratchHome;

std::map<std::string, std::string> asMap(const std::vector<std::string>& env) {
    std::map<std::string, std::string> out;
    for (const auto& e : env) out[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    return out;
}

bool hasLocale(const char* name) {
    locale_t l = ::newlocale(LC_ALL_MASK, name, nullptr);
    if (l) ::freelocale(l);
    return l != nullptr;
}

TEST(TermHostEnvironment, ShellsGetAClearTerminalAndALanguage) {
    ScratchHome scratch;
    Term::TermHost host(scratch.socket());
    host.integrationFolder = scratch.data() / "integration";
    auto env = asMap(host.environment("/bin/bash"));
    EXPECT_EQ(env.count("TMUX"), 0u);
    EXPECT_EQ(env.count("TERM_SESSION_ID"), 0u);
    EXPECT_EQ(env["TERM"], "xterm-256color");
    EXPECT_EQ(env["COLORTERM"], "truecolor");
    EXPECT_EQ(env["TERM_PROGRAM"], "TavrinVantor");
    EXPECT_EQ(env["TERM_PROGRAM_VERSION"], Term::TermPaths::shortVersion());
    EXPECT_EQ(env["LANG"], "C.UTF-8");  // inherited, kept
    EXPECT_EQ(env["HOME"], scratch.home().string());

    // Without LANG: the locale the owner's language asks for, when this system has it.
    ::unsetenv("LANG");
    struct Case {
        const char* variable;
        const char* value;
        const char* wanted;
    };
    for (const Case& c : {Case{"LC_ALL", "ru_RU.UTF-8", "ru_RU.UTF-8"}, Case{"LANGUAGE", "ru:en", "ru_RU.UTF-8"},
                          Case{"LANGUAGE", "de", "en_US.UTF-8"}}) {
        ::setenv(c.variable, c.value, 1);
        std::string lang = asMap(host.environment("/bin/bash"))["LANG"];
        EXPECT_EQ(lang, hasLocale(c.wanted) ? c.wanted : "C.UTF-8") << c.variable << "=" << c.value;
        ::unsetenv(c.variable);
    }
}

TEST(TermHostEnvironment, CommandsThatEndTheSessionAreNeverTypedAgain) {
    struct Case {
        const char* command;
        bool never;
    };
    for (const Case& c : {Case{"sudo shutdown -h now", true},
                          Case{"/sbin/reboot", true}, Case{"exit", true}, Case{"  logout  ", true},
                          Case{"osascript -e 'tell app \"System Events\" to LOG OUT'", true},
                          Case{"osascript -e 'display dialog \"hi\"'", false}, Case{"make restart", false},
                          Case{"", false}}) {
        EXPECT_EQ(Term::TermHost::neverRerun(c.command), c.never) << c.command;
    }
}

}  // namespace
}  // namespace termHostEnvironmentTest
