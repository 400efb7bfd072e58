// The multiplexer's client run through tests/driver/fake-qc in a scratch home folder: the
// exact command lines, the agents offered, time limits, kept output and the texts of
// failures; and the attach commands and the rules for addresses and agent names.

#include "SessionCore/Quillo/QuilloSource.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quilloClientTest {
namespace {

namespace fs = std::filesystem;
using Failure = QuilloSource::Failure;

// Calls the client functions with a small qc program in a scratch home and compares what they
// return with what the program was given. installQc puts the program in place, answer writes the
// files beside it that set the output and exit status of one subcommand, and the program notes its
// arguments, folder and pid in qc.log. A test that has to show that no program ran deletes that
// log and checks that it stays absent. The last tests start no program and check plain string
// functions: attach commands, name rules and failure texts.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The default mode is not executable, so a file meant to be found as a program needs 0755. The
// stream is closed before the mode is set.
void write(const fs::path& file, const std::string& text, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    fs::permissions(file, mode);
}

class QuilloClientTest : public ::testing::Test {
protected:
    // Set before each test, so that lookups start from the scratch home and an empty search path,
    // not from those of the user who runs the tests.
    QuilloClientTest() {
        client.home = home.path();
        client.searchPath = "";
    }
    // copy_file needs the folder to exist and carries the permissions over, so the copy can be
    // executed. It throws when the target is already there, so call this once in a test.
    void installQc() {
        fs::create_directories(bin);
        fs::copy_file(FAKE_QC, bin / "qc");
    }
    // For example, answer("kill", "no such terminal\n", 1) writes qc-kill.out and a qc-kill.status
    // reading 1. A second call for the same subcommand replaces the first.
    void answer(const std::string& sub, const std::string& output, int status = 0) {
        write(bin / ("qc-" + sub + ".out"), output);
        write(bin / ("qc-" + sub + ".status"), std::to_string(status));
    }
    std::string qcLog() const { return contentOf(bin / "qc.log"); }

    TestFolder home;
    fs::path bin = home / ".local/bin";
    QuilloSource::Client client;
};

TEST_F(QuilloClientTest, WithoutAClientNothingRunsAndNothingIsOffered) {
    write(bin / "claude", "#!/bin/sh\n", fs::perms(0755));
    EXPECT_FALSE(QuilloSource::clientPath(client));
    EXPECT_TRUE(QuilloSource::templates(client).empty()) << "not even an installed agent";
    EXPECT_EQ(QuilloSource::run("claude", std::nullopt, client), (std::variant<std::string, Failure>(Failure::noQuillo())));
    EXPECT_EQ(QuilloSource::kill("w/1", client), Failure::noQuillo());
    EXPECT_FALSE(QuilloSource::attachCommand("w/1", false, QuilloSource::clientPath(client)));

    // A qc that is not executable does not count; one on the search path does.
    write(bin / "qc", "", fs::perms(0644));
    EXPECT_FALSE(QuilloSource::clientPath(client));
    write(home / "elsewhere/qc", "#!/bin/sh\n", fs::perms(0755));
    // The first entry is not an absolute folder and must not stop the search. The qc in bin still
    // lacks its executable bit, so the one in the second entry is found.
    client.searchPath = "relative:" + (home / "elsewhere").string();
    EXPECT_EQ(QuilloSource::clientPath(client), (home / "elsewhere/qc").string());
}

TEST_F(QuilloClientTest, StartsATerminalWithTheExactCommandLineInTheHomeFolder) {
    installQc();
    // The address stands on the second line, after a line that is not JSON, so the output cannot
    // be parsed as a whole.
    answer("run", "starting…\n{\"address\":\"w1/t_2-x\",\"pid\":77}\n");
    ::setenv("QC_TERMINAL_ID", "outer", 1);
    // The variable is set only around this call, as if the tests ran inside a terminal of the
    // multiplexer. The log must show it unset, so the program did not inherit it.
    const auto started = QuilloSource::run("codex", "/some/dir", client);
    ::unsetenv("QC_TERMINAL_ID");
    EXPECT_EQ(started, (std::variant<std::string, Failure>(std::string("w1/t_2-x"))));
    std::string log = qcLog();
    // The pid differs from run to run, so its line is cut out, line feed included, before the
    // exact comparison.
    log.erase(log.find("pid "), log.find('\n', log.find("pid ")) - log.find("pid ") + 1);
    // The agent comes last, after "--", so that it cannot be read as an option. The vantor=1 label
    // is the same one that terminalFrom reads back into a terminal's `vantor` field.
    EXPECT_EQ(log, "argv [run][--bg][--json][--no-parent][--label][vantor=1][--cwd][/some/dir][--][codex]\n"
                   "cwd " + home.path().string() + "\nQC_TERMINAL_ID unset\n");

    // Without the old log the first line belongs to the next run. With neither agent nor folder,
    // the --cwd option and the closing "--" drop out as well.
    fs::remove(bin / "qc.log");
    EXPECT_TRUE(std::holds_alternative<std::string>(QuilloSource::run(std::nullopt, std::nullopt, client)));
    EXPECT_EQ(qcLog().substr(0, qcLog().find('\n')), "argv [run][--bg][--json][--no-parent][--label][vantor=1]");
}

TEST_F(QuilloClientTest, AStartThatDoesNotGiveAnAddressFailsWithTheClientsWords) {
    installQc();
    struct Case {
        const char* what;
        std::string output;
        int status;
        std::string text;
    };
    const std::string longLine(250, 'e');
    // A run fails on a bad address or missing JSON even with exit status 0. The message is the
    // first line that is not blank, trimmed; 250 letters become 199 and an ellipsis, 200
    // characters in all.
    const std::vector<Case> cases{
        {"an invalid address", "  \t\n\tbad thing happened  \n{\"address\":\"a//b\"}\n", 0, "bad thing happened"},
        {"no JSON", "nothing to see\n", 0, "nothing to see"},
        {"an error status", longLine + "\nsecond\n", 3, longLine.substr(0, 199) + "…"},
        {"no output", "", 1, "qc failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer("run", c.output, c.status);
        EXPECT_EQ(QuilloSource::run(std::nullopt, std::nullopt, client),
                  (std::variant<std::string, Failure>(Failure::quillo(c.text))));
    }
    // The runs above have written to the log, so it is removed here for its absence to prove that
    // no program was started.
    fs::remove(bin / "qc.log");
    for (const char* agent : {"-x", "a b", "it's", "a/b"})
        EXPECT_EQ(QuilloSource::run(agent, std::nullopt, client), (std::variant<std::string, Failure>(Failure::quillo("invalid agent"))));
    EXPECT_EQ(QuilloSource::run(std::string(65, 'a'), std::nullopt, client),
              (std::variant<std::string, Failure>(Failure::quillo("invalid agent"))));
    EXPECT_FALSE(fs::exists(bin / "qc.log")) << "no client run for a refused name";
}

TEST_F(QuilloClientTest, EndsATerminalOrSaysWhyNot) {
    installQc();
    // No answer was set up for kill, so the program ends with status 0. An empty optional means
    // success here, and a value is the reason for the failure.
    EXPECT_EQ(QuilloSource::kill("w/1", client), std::nullopt);
    EXPECT_EQ(qcLog().substr(0, qcLog().find('\n')), "argv [kill][--json][w/1]");
    answer("kill", "no such terminal\n", 1);
    EXPECT_EQ(QuilloSource::kill("w/1", client), Failure::quillo("no such terminal"));
    fs::remove(bin / "qc.log");
    // The second part begins with a dash, which the address rules refuse before any program
    // starts.
    EXPECT_EQ(QuilloSource::kill("w/-1", client), Failure::quillo("invalid address"));
    EXPECT_FALSE(fs::exists(bin / "qc.log"));
}

TEST_F(QuilloClientTest, AClientThatIgnoresTheEndIsKilledTwoSecondsLaterAndReaped) {
    installQc();
    // One file makes the program ignore TERM and the other delays its answer by 600 seconds, far
    // beyond the one-second limit below.
    write(bin / "qc-ignore-term", "");
    write(bin / "qc-kill.delay", "600");
    const auto started = std::chrono::steady_clock::now();
    const QuilloSource::ClientRun answer = QuilloSource::runClient({"kill", "--json", "w/1"}, 1, client);
    const auto took = std::chrono::steady_clock::now() - started;
    // Status 124 marks the time limit, and the output is then a message about the limit and not
    // what the program wrote.
    EXPECT_EQ(answer.status, 124);
    EXPECT_EQ(answer.output, "qc did not answer within 1 s");
    // One second of limit and two of grace make about three; the bound sits 100 ms below that.
    EXPECT_GE(took, std::chrono::milliseconds(2900)) << "TERM first, KILL two seconds later";
    EXPECT_LT(took, std::chrono::seconds(60));
    const std::string log = qcLog();
    const pid_t pid = std::stoi(log.substr(log.find("pid ") + 4));
    // Signal 0 is not delivered and only asks whether the process exists. A zombie still exists
    // until its parent waits for it, so an error here shows that both the kill and the wait took
    // place.
    EXPECT_NE(::kill(pid, 0), 0) << "killed and reaped, no zombie left";
}

TEST_F(QuilloClientTest, OutputBeyondAMebibyteIsReadAndDropped) {
    installQc();
    // 100 MiB is far more than a pipe holds, so the program can finish only if its output is read
    // to the end, including the part that is not kept.
    write(bin / "qc-kill.flood", std::to_string(100U << 20));
    const QuilloSource::ClientRun answer = QuilloSource::runClient({"kill"}, 60, client);
    EXPECT_EQ(answer.status, 0) << "the client was never blocked on a full pipe";
    ASSERT_TRUE(answer.output);
    EXPECT_EQ(answer.output->size(), QuilloSource::outputKept);
}

TEST_F(QuilloClientTest, TemplatesThenInstalledAgentsNoTemplateNames) {
    installQc();
    // The three programs lie in three different folders under the home, and each has to be found
    // with the search path empty.
    write(bin / "claude", "#!/bin/sh\n", fs::perms(0755));
    write(home / ".bun/bin/gemini", "#!/bin/sh\n", fs::perms(0755));
    write(home / ".npm-global/bin/codex", "#!/bin/sh\n", fs::perms(0755));
    answer("templates", R"({"templates":[{"name":"claude","description":"  Claude, careful\n"},
        {"name":"codex","error":"missing key"},{"name":"","description":"x"},{"name":"review","description":" "},5]})");
    // One element is not an object: the whole list is not read, the programs still are.
    const std::vector<QuilloAgent> programsOnly{{"claude", std::nullopt, false}, {"codex", std::nullopt, false},
                                                {"gemini", std::nullopt, false}};
    EXPECT_EQ(QuilloSource::templates(client), programsOnly);

    answer("templates", R"({"templates":[{"name":"claude","description":"  Claude, careful\n"},
        {"name":"codex","error":"missing key"},{"name":"","description":"x"},{"name":"review","description":" "}]})");
    // claude appears once, as a template, though its program is installed too. The codex template
    // carries an error and is passed over, which leaves the codex program. The nameless template
    // is dropped, and the blank description of review becomes none.
    const std::vector<QuilloAgent> expected{{"claude", "Claude, careful", true}, {"review", std::nullopt, true},
                                            {"codex", std::nullopt, false}, {"gemini", std::nullopt, false}};
    EXPECT_EQ(QuilloSource::templates(client), expected);

    // A template of the name starts by the name; a program without one by its path.
    answer("run", R"({"address":"a"})" "\n");
    fs::remove(bin / "qc.log");
    // The results are ignored on purpose; the command lines in the log are what is compared.
    QuilloSource::run("claude", std::nullopt, client);
    QuilloSource::run("codex", std::nullopt, client);
    const std::string log = qcLog();
    EXPECT_NE(log.find("[--][claude]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[--][" + (home / ".npm-global/bin/codex").string() + "]\n"), std::string::npos) << log;
}

TEST(QuilloAttach, CommandsRoundTripAndOnlyAQcAttachIsRecognised) {
    const auto command = QuilloSource::attachCommand("main/3", true, "/opt/homebrew/bin/qc");
    EXPECT_EQ(command, "'/opt/homebrew/bin/qc' attach --history 1000 --observe 'main/3'");
    // A quote inside a quoted path closes the quoting, is escaped by itself and opens it again, so
    // the shell sees a single word.
    EXPECT_EQ(QuilloSource::attachCommand("w/1", false, "/home/o'brien/qc"), "'/home/o'\\''brien/qc' attach --history 1000 'w/1'");
    EXPECT_FALSE(QuilloSource::attachCommand("a//b", false, "/x/qc"));
    // Reading the address back has to step over the 1000 that belongs to --history and over
    // --observe, neither of which is the address.
    EXPECT_EQ(QuilloSource::addressFromAttachCommand(command), "main/3");
    EXPECT_EQ(QuilloSource::addressFromAttachCommand(QuilloSource::attachCommand("w1", false, "/x/qc")), "w1");
    // Refused in turn: another program, a bare attach, no address, just an option, an address
    // starting with a dash, and another subcommand.
    for (const char* other : {"'/x/tmux' attach 'w/1'", "attach w/1", "/x/qc attach", "/x/qc attach --observe",
                              "/x/qc attach -w", "/x/qc run w/1"})
        EXPECT_FALSE(QuilloSource::addressFromAttachCommand(std::string(other))) << other;
    EXPECT_FALSE(QuilloSource::addressFromAttachCommand(std::nullopt));

    // A label is given only when the input ends a line, by a carriage return or a line feed, and
    // the command is an attach of qc; "ls" alone gives none.
    EXPECT_EQ(QuilloSource::inputLabel(command, "ls\r"), "quillo main/3");
    EXPECT_EQ(QuilloSource::inputLabel(command, "\n"), "quillo main/3");
    EXPECT_FALSE(QuilloSource::inputLabel(command, "ls"));
    EXPECT_FALSE(QuilloSource::inputLabel(std::string("/bin/zsh -l"), "ls\r"));
}

TEST(QuilloAttach, AddressesAndAgentNames) {
    for (const char* good : {"a/b", "w1.t_2-x", "\u0440\u0430\u0431\u043E\u0442\u0430/1", "e\u0301"})
        EXPECT_TRUE(QuilloSource::isValidAddress(good)) << good;
    // An address has one or two parts joined by a slash, each non-empty and not starting with a
    // dash, and 128 letters is the longest accepted. Agent names take no slash and stop at 64.
    for (const std::string& bad : {std::string("a//b"), std::string("/a"), std::string("a/"), std::string("a/b/c"),
                                   std::string("-a"), std::string("a/-b"), std::string(129, 'a'), std::string(""),
                                   std::string("a b"), std::string("a'b")})
        EXPECT_FALSE(QuilloSource::isValidAddress(bad)) << bad;
    EXPECT_TRUE(QuilloSource::isValidAddress(std::string(128, 'a')));
    EXPECT_TRUE(QuilloSource::isValidAgentName("kiro-cli"));
    EXPECT_TRUE(QuilloSource::isValidAgentName(std::string(64, 'a')));
    for (const std::string& bad : {std::string("-x"), std::string("a b"), std::string("a/b"), std::string(65, 'a'), std::string("")})
        EXPECT_FALSE(QuilloSource::isValidAgentName(bad)) << bad;
}

TEST(QuilloFailureText, TheFirstNonBlankLineCutToTwoHundredCharacters) {
    std::string marks = "x";
    for (int i = 0; i < 5000; ++i) marks += "\u0301";
    struct Case {
        std::string output;
        std::string text;
    };
    // The no-break space and the em space count as blank too. 200 characters pass whole; 201 are
    // cut to 199 so that the ellipsis makes 200 again.
    const std::vector<Case> cases{
        {"", "qc failed"},
        {"\n \t\u00A0\n", "qc failed"},
        {"\u2003 failed: disk full \t\nmore", "failed: disk full"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(199, 'a') + "…"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuilloSource::failureText(c.output), c.text) << c.output;
    // One character of thousands of marks: at most 8 bytes for each character kept.
    const std::string bomb = QuilloSource::failureText(marks + " and more");
    // With three bytes for the ellipsis, the limit comes to 199 * 8 + 3 = 1595 bytes, against more
    // than 10,000 in the input.
    EXPECT_LE(bomb.size(), 199U * 8 + std::string("…").size());
    EXPECT_EQ(bomb.substr(0, 1), "x");
}

}  // namespace
}  // namespace quilloClientTest
