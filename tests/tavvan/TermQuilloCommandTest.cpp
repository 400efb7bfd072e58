// `tavvan term quillo` from outside, in a scratch home: tests/driver/fake-quillo on the
// multiplexer's socket path there, tests/driver/fake-qc as ~/.local/bin/qc, and for the
// pushes tests/driver/fake-relay as the relay, with each push opened by a peer written with
// Python's cryptography library.

#include "FakeQuillo.hpp"
#include "FakeRelayProcess.hpp"
#include "PreparedExec.hpp"
#include "ProgramLines.hpp"
#include "RunTavvan.hpp"
#include "TermHostProcess.hpp"
#include "TestFolder.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/UrlText.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace termQuilloCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;
using namespace std::chrono_literals;

// Joins one terminal's JSON object by plain text, without escaping, so the arguments must hold no
// quotes. The extra text goes in after the status object and has to bring its own leading comma:
// entry("w/1", "blocked", R"(,"pid":5)") ends in "state":"blocked"},"pid":5}.
std::string entry(const std::string& address, const std::string& state, const std::string& extra = "") {
    return R"({"address":")" + address + R"(","status":{"app":"claude","state":")" + state + "\"}" + extra + "}";
}
std::string answer(const std::string& entries) {
    return R"(send {"id":2,"jsonrpc":"2.0","result":{"terminals":[)" + entries + "]}}\n";
}
// A status change pushed by the server. It carries no id, since it answers no request.
std::string event(const std::string& address, const std::string& state) {
    return R"(send {"jsonrpc":"2.0","method":"event","params":{"type":"status","terminal":")" + address +
           R"(","data":{"status":{"app":"claude","state":")" + state + "\"}}}}\n";
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a home of its own, with the socket, the log and the client's folder inside it.
// PATH leaves out ~/.local/bin, so the tool has to find qc there without its help.
class TermQuillo : public ::testing::Test {
protected:
    TermQuillo() {
        // Only the folder is made here. A test that starts no FakeQuillo therefore runs against a
        // missing socket.
        fs::create_directories(socket.parent_path());
        env = {{"HOME", home.path().string()}, {"LANGUAGE", "en"}, {"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
    }
    // Kept out of the constructor so that tests can also run without a client. The client is
    // copied rather than linked, and its log and canned answers are then found beside it in bin. A
    // second call in one test would throw, because copy_file refuses an existing target.
    void installQc() {
        fs::create_directories(bin);
        fs::copy_file(FAKE_QC, bin / "qc");
    }
    tavvantest::Ran tavvan(const std::vector<std::string>& words) {
        std::vector<std::string> arguments{"term", "quillo"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return runTavvan(arguments, env);
    }

    // Has to stay the first member: the three paths below are built from it in declaration order,
    // and the constructor's body uses them.
    TestFolder home;
    fs::path socket = home / ".local/state/quillo-core/default/default.sock";
    fs::path log = home / "quillo.log";
    fs::path bin = home / ".local/bin";
    std::map<std::string, std::string> env;
};

TEST_F(TermQuillo, NotRunningNoClientAndNothingToStart) {
    const auto started = std::chrono::steady_clock::now();
    auto ran = tavvan({});
    // The bound sits below the 4.5 seconds a silent server costs further down, so it tells a
    // missing socket apart from a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "no socket: no wait";
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "quillo is not running on this Mac.\n");

    ran = tavvan({"agents"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "No qc, or nothing to start.\n");
    ran = tavvan({"new"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "qc is not installed.\n");
    // A missing address is a usage error with status 2, while the missing client above is a
    // failure with status 1.
    ran = tavvan({"kill"});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "tavvan term quillo kill ADDRESS\n");
    ran = tavvan({"--push"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "quillo is not running on this Mac.\n");

    // This server greets and then never answers the subscription. The tool has to give up by
    // itself and end with the same line as when there is no socket.
    FakeQuillo silent(socket, "hello\nsilent\n", log);
    const auto waited = std::chrono::steady_clock::now();
    ran = tavvan({});
    EXPECT_GE(std::chrono::steady_clock::now() - waited, 4500ms);
    EXPECT_EQ(ran.out, "quillo is not running on this Mac.\n");
}

TEST_F(TermQuillo, ListsTheTerminalsAfterGreetingWithExactlyTwoLines) {
    {
        // The block ends this server before the next one is started on the same socket path.
        FakeQuillo server(socket, "hello\n" + answer(""), log);
        const auto ran = tavvan({});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, "quillo runs, no live terminals.\n");
        const std::string expected = R"({"id":1,"jsonrpc":"2.0","method":"hello","params":{"generation":1}})" "\n"
                                     R"({"id":2,"jsonrpc":"2.0","method":"events.subscribe","params":{}})" "\n";
        const std::string logged = server.log();
        // The first line of the log is skipped because it holds the connecting process's pid,
        // which differs on each run. What is left must match completely, so a third request would
        // fail the test.
        EXPECT_EQ(logged.substr(logged.find('\n') + 1), expected);
    }
    // A socket file left behind would make the next bind to this path fail. Removing a file that
    // is already gone is no error.
    fs::remove(socket);
    // The terminals are sent as w/2, w/1, s and expected back as s, w/1, w/2, so the printed order
    // is not the order of arrival. The last one has no status: it is named by the last part of its
    // argv[0], and its mark and state stay blank, which leaves the two trailing spaces.
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("w/2", "working", R"(,"name":"api")") + "," + entry("w/1", "blocked") + "," +
                                         R"({"address":"s","argv":["/bin/zsh"]})"),
                      log);
    const auto ran = tavvan({});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "  s  zsh  \n"
                       "! w/1  claude  waiting for you\n"
                       "~ w/2  claude (api)  working\n");
}

// tavvan run in the background, its output into a file.
class Watching {
public:
    Watching(const std::map<std::string, std::string>& env, fs::path output,
             const std::vector<std::string>& words = {"term", "quillo", "--watch"})
        : output_(std::move(output)) {
        // Prepared before the fork, so that the child only has to redirect its output and exec.
        const PreparedExec run(TAVVAN_BINARY, words, env);
        // Close-on-exec keeps this descriptor out of the tool. The copy dup2 puts on descriptor 1
        // does not inherit the flag and stays open.
        const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fd, 1);
            run.exec();
        }
        ::close(fd);
    }
    // The watch runs until it is stopped, so it is killed and then reaped. This also happens when
    // a failed ASSERT leaves the test early. Declare a Watching after its FakeQuillo, so that the
    // tool is gone before the server is.
    ~Watching() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Waits up to a minute until `count` lines of the output hold `text`.
    bool printed(const std::string& text, std::size_t count = 1) const {
        const auto end = std::chrono::steady_clock::now() + 60s;
        // The text is looked for before the clock is, so output that is already there returns at
        // once.
        while (occurrences(text) < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    std::size_t occurrences(const std::string& text) const {
        // The file is read anew on each call, because the tool is still appending to it.
        const std::string all = contentOf(output_);
        std::size_t n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    std::string output() const { return contentOf(output_); }
    // The lists printed, each as its terminal lines joined with "|".
    std::vector<std::string> lists() const {
        std::vector<std::string> found;
        std::istringstream lines(output());
        for (std::string line; std::getline(lines, line);) {
            // A time line opens a new list, and anything before the first one is dropped. BLOCKED
            // notices are left out as they belong to no list. A time line directly followed by
            // another gives an empty string, which is how an empty list shows up.
            if (line.rfind("— ", 0) == 0) {
                found.emplace_back();
            } else if (!found.empty() && line.rfind("BLOCKED", 0) != 0) {
                found.back() += (found.back().empty() ? "" : "|") + line;
            }
        }
        return found;
    }

private:
    fs::path output_;
    pid_t pid_ = -1;
};

TEST_F(TermQuillo, WatchingTellsEachNewBlockOnce) {
    // A is blocked from the start and must not be told. B is told when it first blocks, but not on
    // the repeated event nor when the second connection lists it as still blocked. Going back to
    // working arms it again, so the last block is the second notice. The created event at the end
    // only serves as a marker.
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("A", "blocked") + "," + entry("B", "working")) + "sleep 0.3\n" +
                          event("B", "blocked") + "sleep 0.3\n" + event("B", "blocked") + "sleep 0.3\nclose\n"
                          "hello\n" + answer(entry("A", "blocked") + "," + entry("B", "blocked")) + "sleep 0.3\n" +
                          event("B", "working") + "sleep 0.3\n" + event("B", "blocked") + "sleep 0.3\n" +
                          R"(send {"jsonrpc":"2.0","method":"event","params":{"type":"created","terminal":"END"}})" "\n",
                      log);
    Watching watch(env, home / "watch.out");
    // Waiting for the marker comes first: the counts below also prove that nothing more was
    // printed, which holds only once the whole script has been handled.
    ASSERT_TRUE(watch.printed("  END  ?")) << watch.output();
    // Both counts are 2, so each notice is about B and none is about A.
    EXPECT_EQ(watch.occurrences("BLOCKED"), 2U) << watch.output();
    EXPECT_EQ(watch.occurrences("BLOCKED ! B  claude"), 2U) << watch.output();
    EXPECT_EQ(watch.output().rfind("— ", 0), 0U) << "each list under a time line";
}

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    // The bytes are taken as unsigned. As a signed char, 0xa0 would be widened to ffffffa0 and cut
    // to "ff" by the buffer; this way "\x0f\xa0" gives "0fa0".
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// A phone paired with this machine and registered for pushes under a key of its own.
struct PairedPhone {
    Crypto::X25519Key identity = Crypto::X25519Key::generate();
    // Raw bytes. The registration carries them as base64 and the Python peer gets them as hex,
    // since a command-line argument cannot hold a zero byte.
    std::string pushKey = PushBox::newKey();
    std::string id() const { return Remote::base64URLEncoded(identity.publicKey()); }
    // An empty quillo is a phone that never stated a choice, which the push test expects to count
    // as yes. Only an explicit false opts out.
    void registerWith(const std::string& token, std::optional<bool> quillo) const {
        RemotePushRegistration r;
        r.token = token;
        r.key = Base64::encoded(pushKey);
        r.environment = "production";
        r.language = "en";
        r.quillo = quillo;
        PushNotifier::registerDevice(r, id());
    }
    // The push the Python peer opens under this phone's key; nothing when it does not open.
    std::optional<nlohmann::json> open(const std::string& payload) const {
        ProgramLines python({"python3", std::string(TAVRIN_FIXTURES) + "/sealed/sealed_box.py", "open", hex(pushKey),
                             payload});
        std::optional<std::string> inside = python.line();
        if (!inside) return std::nullopt;
        // Parsing without exceptions turns broken text into a discarded value. That is not an
        // object, so it ends as nothing, just like a payload that does not open.
        nlohmann::json j = nlohmann::json::parse(*inside, nullptr, false);
        return j.is_object() ? std::optional(j) : std::nullopt;
    }
};

TEST_F(TermQuillo, WatchingWithPushTellsABlockedTerminalToThePhonesThatWantIt) {
    // This machine's remote folder (the tool's as well, through the data folder they share)
    // with remote access on, a phone that takes quillo pushes and one that said no.
    PairedPhone wants, refuses;
    RemoteIdentity::saveDevices({{"phone", {wants.identity.publicKey()}, RemoteIdentity::now(), std::nullopt},
                                 {"phone", {refuses.identity.publicKey()}, RemoteIdentity::now(), std::nullopt}});
    wants.registerWith("tok-wants", std::nullopt);
    refuses.registerWith("tok-refuses", false);
    RemoteIdentity::setEnabled(true);
    // These two results are dropped on purpose. The calls come before the relay starts on this
    // folder, and the checks below expect them to give the same values again.
    RemoteIdentity::macID();
    RemoteIdentity::relayToken();
    FakeRelayProcess relay({RemoteIdentity::folder()});
    ASSERT_GT(relay.port, 0);
    // A copy, so that only this watch is pointed at the fake relay.
    auto pushing = env;
    pushing["TAVRIN_VANTOR_RELAY"] = relay.base;

    FakeQuillo server(socket,
                      "hello\n" + answer(entry("w/1", "working", R"(,"name":"api")")) + "sleep 0.3\n" +
                          event("w/1", "blocked"),
                      log);
    Watching watch(pushing, home / "watch.out", {"term", "quillo", "--watch", "--push"});
    ASSERT_TRUE(watch.printed("BLOCKED ! w/1  claude")) << watch.output();
    std::optional<nlohmann::json> post;
    // Skips posts to other paths. The loop ends at the first push, or with post empty once 30
    // seconds pass without a post, and the ASSERT below tells the two apart.
    while ((post = relay.event("post", 30s)) && !post->value("path", "").ends_with("/push")) {
    }
    ASSERT_TRUE(post) << "nothing reached the relay";
    EXPECT_TRUE(post->value("path", "").starts_with("/api/vantor-relay/v1/" + RemoteIdentity::macID() + "/"))
        << post->dump();
    // The headers are searched as dumped text, so the check does not depend on how the header's
    // name is written.
    EXPECT_NE(post->at("headers").dump().find("Bearer " + RemoteIdentity::relayToken()), std::string::npos);
    const nlohmann::json body = nlohmann::json::parse(post->value("body", ""), nullptr, false);
    ASSERT_TRUE(body.is_object()) << post->dump();
    // Kind and device token are readable by the relay, while title, text and address are checked
    // only inside the sealed payload.
    EXPECT_EQ(body.value("kind", ""), "quillo");
    EXPECT_EQ(body.value("device", ""), "tok-wants");
    std::optional<nlohmann::json> inside = wants.open(body.value("payload", ""));
    ASSERT_TRUE(inside) << "the payload does not open under the phone's key";
    EXPECT_EQ(inside->value("kind", ""), "quillo");
    EXPECT_EQ(inside->value("title", ""), "claude waiting for you");
    EXPECT_EQ(inside->value("body", ""), "quillo w/1 on " + RemoteIdentity::deviceName());
    EXPECT_EQ(inside->value("quillo", ""), "w/1");
    EXPECT_FALSE(refuses.open(body.value("payload", ""))) << "sealed for its own phone only";
    // Two phones are registered, so the count of 1 shows that the one that refused was left out.
    ASSERT_TRUE(watch.printed("pushed to 1 iPhone(s)")) << watch.output();
}

TEST_F(TermQuillo, WatchingShowsTheListEmptyThenFullAgainWhenAConnectionFails) {
    // The first connection lists A, then sends an error that answers no request, and closes. The
    // second lists A and B. The watch must show the loss as an empty list in between instead of
    // leaving A standing.
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("A", "working")) + R"(send {"jsonrpc":"2.0","error":{"code":1}})" "\n"
                          "close\nhello\n" + answer(entry("A", "working") + "," + entry("B", "working")),
                      log);
    Watching watch(env, home / "watch.out");
    // B appears only in the last list and is its last line, so all three lists are there once it
    // is printed.
    ASSERT_TRUE(watch.printed("~ B  claude")) << watch.output();
    EXPECT_EQ(watch.lists(), (std::vector<std::string>{"~ A  claude  working", "",
                                                       "~ A  claude  working|~ B  claude  working"}));
}

TEST_F(TermQuillo, StartsATerminalThroughTheClientFromTheCurrentFolder) {
    installQc();
    // What the fake client prints for its run command. The tool is expected to pass on just the
    // address.
    std::ofstream(bin / "qc-run.out") << "{\"address\":\"w/9\"}\n";
    fs::create_directories(home / "project");
    auto withId = env;
    withId["QC_TERMINAL_ID"] = "outer/1";
    // A shell changes the folder and then becomes the tool through exec, so the tool starts in
    // project without this test changing its own folder.
    const auto ran = runTavvan({"-c", "cd '" + (home / "project").string() + "' && exec " TAVVAN_BINARY " term quillo new claude"},
                               withId, "/bin/sh");
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out, "w/9\n");
    std::string logged = contentOf(bin / "qc.log");
    // Cuts out the line with the client's pid, which differs on each run. For "pid 123\n" the
    // newline is 7 characters in, and the + 1 takes it along, making 8.
    logged.erase(logged.find("pid "), logged.find('\n', logged.find("pid ")) - logged.find("pid ") + 1);
    // The project folder is handed over as --cwd while the client itself runs in the home folder.
    // The outer terminal's id must not reach it, and the label is what the kill command looks for
    // later.
    EXPECT_EQ(logged, "argv [run][--bg][--json][--no-parent][--label][vantor=1][--cwd][" + (home / "project").string() +
                          "][--][claude]\ncwd " + home.path().string() + "\nQC_TERMINAL_ID unset\n");

    std::ofstream(bin / "qc-templates.out") << R"({"templates":[{"name":"review","description":"Reviews a branch"}]})";
    const auto agents = tavvan({"agents"});
    EXPECT_EQ(agents.out, "review  template  Reviews a branch\n");
}

TEST_F(TermQuillo, EndsOnlyTerminalsThisSystemStarted) {
    installQc();
    // One connection for each command's reading of the list.
    const std::string connection =
        "hello\n" + answer(entry("w/1", "working") + "," + entry("w/2", "working", R"(,"labels":{"vantor":"1"})"));
    // The same connection is scripted twice because each kill reads the list afresh. The first
    // terminal has no label and is refused before the client is run.
    FakeQuillo server(socket, connection + "silent\nclose\n" + connection, log);
    auto ran = tavvan({"kill", "w/1"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "w/1 is not a quillo terminal Kelvane started: end it with qc.\n");
    EXPECT_FALSE(fs::exists(bin / "qc.log")) << "qc never ran";
    ran = tavvan({"kill", "w/2"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "ended w/2\n");
    // Only the first line is compared, as the rest of the log holds values of the single run.
    EXPECT_EQ(contentOf(bin / "qc.log").substr(0, contentOf(bin / "qc.log").find('\n')), "argv [kill][--json][w/2]");
}

TEST_F(TermQuillo, ExplainNamesTheTerminalAProcessRunsIn) {
    // The terminal's pid is this test; the process explained is a child of it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("w/7", "working", R"(,"name":"api","pid":)" + std::to_string(::getpid()) +
                                                                     R"(,"labels":{"vantor":1})")),
                      log);
    const auto ran = runTavvan({"explain", std::to_string(child)}, env);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find("\nquillo: w/7 (claude, api), started from Kelvane\n"), std::string::npos) << ran.out;
}

TEST_F(TermQuillo, TheSessionHostFollowsTheMultiplexerItself) {
    FakeQuillo server(socket, "hello\n" + answer(entry("w/1", "working")), log);
    auto hostEnv = env;
    hostEnv["XDG_DATA_HOME"] = (home / "data").string();
    const pid_t host = termHostProcess::startHost(hostEnv);
    // The space after the pid keeps 12 from matching 123. The result is stored and checked only
    // after the host has been stopped, so a failure cannot leave the host running.
    const bool connected = server.logs("connect pid=" + std::to_string(host) + " ");
    ::kill(host, SIGTERM);
    EXPECT_EQ(termHostProcess::waitExit(host, 60), 0);
    EXPECT_TRUE(connected) << server.log();
    EXPECT_TRUE(server.logs(R"("method":"events.subscribe")"));
}

}  // namespace
}  // namespace termQuilloCommandTest
