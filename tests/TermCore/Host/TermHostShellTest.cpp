#include "HostHarness.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>

namespace termHostShellTest {
namespace {

using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;

const char* const promptMark = "\x1b]133;A";

// Ends the "sleep SECONDS" processes a test left running on purpose.
void endSleeps(const std::string& seconds) {
    std::string wanted = "sleep" + std::string(1, '\0') + seconds + std::string(1, '\0');
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // A process may end while it is read: then it is no longer there to end.
        const std::optional<std::string> args = Files::read(entry.path() / "cmdline");
        if (args == wanted) ::kill(std::atoi(entry.path().filename().c_str()), SIGKILL);
    }
}

class RealShell : public ::testing::TestWithParam<const char*> {};

std::size_t promptsIn(const std::string& output) {
    std::size_t n = 0;
    for (std::size_t at = output.find(promptMark); at != std::string::npos; at = output.find(promptMark, at + 1)) ++n;
    return n;
}

// Types a line and waits for the prompt after it.
void run(Client& client, const std::string& id, const std::string& line) {
    std::size_t before = promptsIn(client.output(id));
    client.type(id, line + "\r");
    ASSERT_TRUE(waitFor([&] { return promptsIn(client.output(id)) > before; }, 10)) << line;
}

TEST_P(RealShell, ReportsCommandsAndRunsInAClearTerminal) {
    ScratchHome scratch;
    std::string shell = GetParam();
    {
        std::ofstream(scratch.home() / ".bashrc") << "PROMPT_COMMAND='history -a'\n";
        std::ofstream(scratch.home() / ".zshrc") << "\n";
    }
    Host host(scratch, shell);
    Client client(scratch.socket());
    std::string id = client.create();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor([&] { return promptsIn(client.output(id)) >= 1; }, 10));

    run(client, id, "false");
    run(client, id, "");  // an empty Enter reports nothing
    run(client, id, "");
    run(client, id, "echo \"tmux=[${TMUX-unset}] sid=[${TERM_SESSION_ID-unset}] $TERM\"");
    EXPECT_TRUE(client.outputHas(id, "tmux=[unset] sid=[unset] xterm-256color"));
    run(client, id, "ls /proc/self/fd | tr '\\n' ' '; echo");
    EXPECT_TRUE(client.outputHas(id, "0 1 2 3 \r\n"));
    auto finished = host.finishedCommands();
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].command, "false");
    EXPECT_EQ(finished[0].exitCode, 1);
    EXPECT_EQ(finished[0].session, id);
    EXPECT_EQ(finished[2].exitCode, 0);
    // A line of several commands is told whole, with the last one's status.
    run(client, id, "true; false");
    finished = host.finishedCommands();
    ASSERT_EQ(finished.size(), 4u);
    EXPECT_EQ(finished[3].command, "true; false");
    EXPECT_EQ(finished[3].exitCode, 1);

    // The foreground program gets SIGWINCH when a client attaches.
    run(client, id, "trap 'echo winch-caught' WINCH");
    Client other(scratch.socket());
    other.send(message("attach", id));
    ASSERT_TRUE(other.next("attached"));
    EXPECT_TRUE(client.outputHas(id, "winch-caught"));

    // A job that holds the terminal does not keep the session alive.
    client.type(id, "sleep 1357 & disown; exit\r");
    auto exited = client.next("exited", 10);
    endSleeps("1357");
    ASSERT_TRUE(exited);
    EXPECT_EQ(exited->session, id);
    EXPECT_EQ(exited->exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(BashAndZsh, RealShell, ::testing::Values("/bin/bash", "/bin/zsh"));

TEST(TermHostShell, ChildrenStartWithDefaultSignals) {
    ScratchHome scratch;
    Host host(scratch, "/bin/bash");
    Client client(scratch.socket());
    std::string id = client.create();
    client.type(id, "yes | head -1; echo \"status=${PIPESTATUS[0]}\"; sleep 1000\r");
    EXPECT_TRUE(client.outputHas(id, "status=141"));
    // The program in the foreground is named in the list.
    std::optional<Term::TermMessage> list;
    EXPECT_TRUE(waitFor([&] {
        client.send(message("list"));
        list = client.next("sessions");
        return list && list->sessions->at(0).foreground == "sleep";
    }));
}

TEST(TermHostShell, AFullTerminalQueueStallsNoOtherClient) {
    ScratchHome scratch;
    Host host(scratch, "/bin/bash");
    Client typist(scratch.socket());
    std::string id = typist.create("sleep 1000");
    ASSERT_FALSE(id.empty());
    typist.type(id, std::string(1024 * 1024, 'a'));
    typist.type(id, std::string(1024 * 1024, 'b'));  // beyond what a session holds: dropped
    // The host does not wait for the terminal to take the input: others are answered.
    Client other(scratch.socket());
    for (int i = 0; i < 5; ++i) {
        other.send(message("list"));
        ASSERT_TRUE(other.next("sessions", 5));
    }
}

}  // namespace
}  // namespace termHostShellTest
