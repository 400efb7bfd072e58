/*
 * Tests the shell integration in two ways: by the files it installs and the arguments and
 * variables it picks for a shell, and by running real bash and zsh on a terminal and searching
 * their output for escape-sequence marks. The shell tests install first, then ask for the
 * arguments or environment, start the shell and wait for its first prompt mark before typing. Each
 * successful wait consumes the output through the mark it found, so a command is read to the
 * prompt after it before the next is typed.
 */
#include "TermCore/Host/ShellIntegration.hpp"

#include "Platform/Files.hpp"
#include "Terminal.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>

namespace shellIntegrationTest {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// OSC 133;A, the mark for the start of a prompt, ended by BEL. It shows that the shell is done
// with the previous line.
const std::string promptMark = "\x1b]133;A\x07";

// A real shell at a terminal of its own, as the host starts one, and what it printed.
class ShellAtTerminal {
public:
    ShellAtTerminal(const std::vector<std::string>& argv, const Env& env) {
        std::vector<std::string> envText;
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        // The pointers go into argv and envText, so envText is filled completely first: a vector
        // that grows may move its strings.
        std::vector<char*> args, vars;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : envText) vars.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        vars.push_back(nullptr);
        child_ = startOnTerminal([&] {
            // Ignored signals stay ignored across execve. With SIGPIPE ignored, yes would not be
            // killed by it in the bash pipe check, which expects status 141.
            for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM}) ::signal(s, SIG_DFL);
            ::execve(args[0], args.data(), vars.data());
            // Reached only when execve fails.
            return 127;
        });
    }
    ~ShellAtTerminal() {
        if (child_.master >= 0) ::close(child_.master);
        // SIGKILL ends the shell even if it ignores the hangup from the closed master, so the wait
        // does not depend on the shell choosing to exit.
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGKILL);
            waitChild(child_.pid);
        }
    }
    ShellAtTerminal(const ShellAtTerminal&) = delete;
    ShellAtTerminal& operator=(const ShellAtTerminal&) = delete;

    void type(std::string_view text) { ASSERT_EQ(::write(child_.master, text.data(), text.size()), static_cast<ssize_t>(text.size())); }

    // What the shell printed after the last wait, through the next `needle`; what came
    // so far, marked, when it does not come within ten seconds.
    std::string until(std::string_view needle) {
        // One deadline covers the whole wait, so output that trickles in without the needle does
        // not extend it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::size_t at;
        // Each search starts at from_ again, not at the newest bytes, so a needle split between
        // two reads is still found.
        while ((at = seen_.find(needle, from_)) == std::string::npos) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{child_.master, POLLIN, 0};
            char buffer[4096];
            ssize_t n = 0;
            // A shell that has exited ends the wait early too, as the read then fails or returns
            // nothing. from_ stays where it was, so the next wait looks at the same output again.
            if (left <= 0 || ::poll(&p, 1, left) <= 0 || (n = ::read(child_.master, buffer, sizeof buffer)) <= 0)
                return "<timed out> " + seen_.substr(from_);
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
        // The result includes the needle. With from_ 0 and the 8-byte prompt mark found at 10, it
        // is 18 bytes long and the next wait starts at 18.
        std::string out = seen_.substr(from_, at + needle.size() - from_);
        from_ = at + needle.size();
        return out;
    }

    // What one command line printed, through the next prompt.
    std::string run(std::string_view line) {
        type(std::string(line) + "\n");
        return until(promptMark);
    }

private:
    TerminalChild child_;
    std::string seen_;
    std::size_t from_ = 0;
};

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string osc(const std::string& body) { return "\x1b]" + body + "\x07"; }

Env baseEnvironment(const fs::path& home) {
    // Apart from what a test adds, the shell gets only these variables, so a ZDOTDIR or
    // PROMPT_COMMAND of the test run cannot change the result.
    return {{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}, {"TERM", "dumb"}, {"LANG", "C.UTF-8"}};
}

// Checks the command marks a shell sends, the same for bash and zsh.
void expectCommandMarks(ShellAtTerminal& shell, const fs::path& home) {
    // The C mark carries the command line and the D mark its exit status, 1 for false. Both must
    // come before the prompt mark that ends run().
    std::string failed = shell.run("false");
    EXPECT_NE(failed.find(osc("133;C;cmdline_url=false")), std::string::npos) << failed;
    EXPECT_NE(failed.find(osc("133;D;1")), std::string::npos) << failed;

    // An empty line runs no command. A prompt hook that simply reported the last status each time
    // would send another D mark here.
    std::string empty = shell.run("");
    EXPECT_EQ(empty.find("133;C"), std::string::npos) << empty;
    EXPECT_EQ(empty.find("133;D"), std::string::npos) << empty;

    // A semicolon separates the fields of a mark and a percent sign starts an escape, so both are
    // encoded, while spaces and quotes stay as they are.
    std::string encoded = shell.run("echo 'a;b%c'");
    EXPECT_NE(encoded.find(osc("133;C;cmdline_url=echo 'a%3Bb%25c'")), std::string::npos) << encoded;
    EXPECT_NE(encoded.find(osc("133;D;0")), std::string::npos) << encoded;

    // The line has 302 characters and the mark keeps the first 200: the colon, the space and 198
    // times x. The BEL that osc() puts right after them proves the cut.
    std::string longLine = ": " + std::string(300, 'x');
    std::string cut = shell.run(longLine);
    EXPECT_NE(cut.find(osc("133;C;cmdline_url=" + longLine.substr(0, 200))), std::string::npos) << cut;

    fs::create_directories(home / "My Files");
    std::string moved = shell.run("cd ~/'My Files'");
    EXPECT_NE(moved.find(home.string() + "/My%20Files\x07" + promptMark), std::string::npos) << moved;
    EXPECT_NE(moved.find("\x1b]7;file://"), std::string::npos) << moved;
}

TEST(ShellIntegration, WritesItsFilesPrivatelyAndSwitchesWithTheMarker) {
    TestFolder root;
    // Neither level exists yet: a missing folder counts as enabled, and install has to create
    // both.
    fs::path folder = root.path() / "deep" / "shell-integration";
    EXPECT_TRUE(ShellIntegration::isEnabled(folder));
    ShellIntegration::setEnabled(folder, true);  // no marker to remove: nothing happens
    EXPECT_TRUE(ShellIntegration::isEnabled(folder));

    ShellIntegration::install(folder);
    for (const char* file : {"zsh/.zshenv", "zsh/tavrin-vantor.zsh", "bash/tavrin-vantor.bash"}) {
        struct stat st{};
        ASSERT_EQ(::stat((folder / file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
        EXPECT_EQ(::stat((folder / file).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << file;
    }
    EXPECT_EQ(Files::read(folder / "bash/tavrin-vantor.bash"), ShellIntegration::bashScript());

    ShellIntegration::setEnabled(folder, false);
    EXPECT_FALSE(ShellIntegration::isEnabled(folder));
    EXPECT_EQ(Files::read(folder / "disabled"), "");
    ShellIntegration::setEnabled(folder, true);
    EXPECT_TRUE(ShellIntegration::isEnabled(folder));
}

TEST(ShellIntegration, SelectsItsFilesByShellNameWhileOnAndInstalled) {
    TestFolder root;
    fs::path folder = root.path() / "shell-integration";
    const std::vector<std::string> bashArgs{"--init-file", (folder / "bash/tavrin-vantor.bash").string()};
    const Env zshEnv{{"ZDOTDIR", (folder / "zsh").string()}};

    // Not installed yet: every shell starts as it would without us.
    EXPECT_EQ(ShellIntegration::arguments(folder, "/bin/bash"), std::nullopt);
    EXPECT_EQ(ShellIntegration::environment(folder, "/bin/zsh", {}), Env{});

    ShellIntegration::install(folder);
    struct Case {
        const char* shell;
        Env inherited;
        std::optional<std::vector<std::string>> arguments;
        Env environment;
    };
    // The shell's file name must match exactly, so bash5 gets nothing. Bash is steered by
    // arguments and a login variable, zsh by ZDOTDIR, with the inherited value kept in
    // TAVRIN_ORIG_ZDOTDIR. An inherited empty ZDOTDIR is kept as empty, which differs from none at
    // all.
    const std::vector<Case> cases{
        {"/bin/bash", {}, bashArgs, {{"TAVRIN_VANTOR_LOGIN", "1"}}},
        {"/opt/homebrew/bin/bash", {{"ZDOTDIR", "/z"}}, bashArgs, {{"TAVRIN_VANTOR_LOGIN", "1"}}},
        {"/bin/bash5", {}, std::nullopt, {}},
        {"/usr/local/bin/fish", {}, std::nullopt, {}},
        {"/bin/sh", {}, std::nullopt, {}},
        {"/usr/bin/zsh", {}, std::nullopt, zshEnv},
        {"/bin/zsh", {{"ZDOTDIR", ""}}, std::nullopt, {{"ZDOTDIR", (folder / "zsh").string()}, {"TAVRIN_ORIG_ZDOTDIR", ""}}},
        {"/bin/zsh", {{"ZDOTDIR", "/z"}}, std::nullopt, {{"ZDOTDIR", (folder / "zsh").string()}, {"TAVRIN_ORIG_ZDOTDIR", "/z"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellIntegration::arguments(folder, c.shell), c.arguments) << c.shell;
        EXPECT_EQ(ShellIntegration::environment(folder, c.shell, c.inherited), c.environment) << c.shell;
    }

    ShellIntegration::setEnabled(folder, false);
    EXPECT_EQ(ShellIntegration::arguments(folder, "/bin/bash"), std::nullopt);
    EXPECT_EQ(ShellIntegration::environment(folder, "/bin/bash", {}), Env{});
    EXPECT_EQ(ShellIntegration::environment(folder, "/bin/zsh", {{"ZDOTDIR", "/z"}}), Env{});
}

TEST(ShellIntegration, BashReadsTheLoginFilesAndMarksItsCommands) {
    TestFolder root;
    fs::path folder = root.path() / "shell integration";  // a space in the path, as in a home folder
    fs::path home = root.path() / "home";
    fs::create_directories(home);
    ShellIntegration::install(folder);
    // As a login shell: the first of the login files only; Debian's ~/.profile style of
    // reading ~/.bashrc from it, where the prompt command is the user's own.
    writeFile(home / ".bash_profile", "FROM=bash_profile; . ~/.bashrc\n");
    writeFile(home / ".profile", "FROM=profile\n");
    writeFile(home / ".bashrc", "PROMPT_COMMAND='history -a'; RC=1; PS1='$ '\n");

    Env env = baseEnvironment(home);
    // merge keeps an entry that env already has. That does no harm here, since the one variable
    // added for bash is not in the base environment.
    env.merge(ShellIntegration::environment(folder, "/bin/bash", env));
    std::vector<std::string> argv{"/bin/bash"};
    auto extra = ShellIntegration::arguments(folder, "/bin/bash");
    ASSERT_TRUE(extra);
    argv.insert(argv.end(), extra->begin(), extra->end());
    ShellAtTerminal bash(argv, env);

    // This holds everything printed since the start, so commands run by the startup files must not
    // be marked as the user's.
    std::string first = bash.until(promptMark);
    EXPECT_EQ(first.find("133;C"), std::string::npos) << first;
    // The form ${NAME-unset} prints unset only for a variable that does not exist, not for an
    // empty one, so the login variable must be gone by the first prompt.
    std::string read = bash.run("echo \"[$FROM][$RC][${TAVRIN_VANTOR_LOGIN-unset}]\"");
    EXPECT_NE(read.find("[bash_profile][1][unset]"), std::string::npos) << read;

    expectCommandMarks(bash, home);

    // The trap that watches for commands must not disturb the exit statuses of a pipe.
    std::string pipe = bash.run("yes | head -1; echo \"status ${PIPESTATUS[0]}\"");
    // 141 is 128 plus 13, the number of SIGPIPE: head leaves after one line and a later write
    // kills yes.
    EXPECT_NE(pipe.find("status 141"), std::string::npos) << pipe;
}

TEST(ShellIntegration, ZshPutsTheUsersZdotdirBackAndMarksItsCommands) {
    TestFolder root;
    fs::path folder = root.path() / "shell integration";
    fs::path home = root.path() / "home";
    fs::path own = root.path() / "own zdotdir";
    fs::create_directories(home);
    fs::create_directories(own);
    ShellIntegration::install(folder);
    for (const fs::path& dir : {home, own}) {
        // USERENV holds the folder's name, so the echo below shows whose .zshenv was read.
        writeFile(dir / ".zshenv", "USERENV='" + dir.filename().string() + "'\n");
        writeFile(dir / ".zshrc", "PS1='$ '\n");
    }

    struct Case {
        std::optional<std::string> zdotdir;
        std::string expected;
    };
    // The fields are ZDOTDIR, the saved original and USERENV. Unset and empty must each come back
    // as they were, though both read the files in home, and the saved original must be gone in
    // every case.
    const std::vector<Case> cases{
        {std::nullopt, "[unset][unset][home]"},
        {"", "[][unset][home]"},
        {own.string(), "[" + own.string() + "][unset][own zdotdir]"},
    };
    for (const Case& c : cases) {
        Env env = baseEnvironment(home);
        if (c.zdotdir) env["ZDOTDIR"] = *c.zdotdir;
        Env added = ShellIntegration::environment(folder, "/usr/bin/zsh", env);
        // Assigned rather than merged, because the added ZDOTDIR has to replace the inherited one.
        for (auto& [k, v] : added) env[k] = v;
        ShellAtTerminal zsh({"/usr/bin/zsh"}, env);
        zsh.until(promptMark);
        std::string read = zsh.run("echo \"[${ZDOTDIR-unset}][${TAVRIN_ORIG_ZDOTDIR-unset}][$USERENV]\"");
        EXPECT_NE(read.find(c.expected), std::string::npos) << read;
        if (!c.zdotdir) expectCommandMarks(zsh, home);
    }
}

}  // namespace
}  // namespace shellIntegrationTest
