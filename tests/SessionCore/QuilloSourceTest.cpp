// The multiplexer followed on its control socket, against tests/driver/fake-quillo: what
// it sends, the list it keeps, the blocked terminals it reports once, and the connections
// it gives up on and makes again.

#include "SessionCore/Quillo/QuilloSource.hpp"

#include "FakeQuillo.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

namespace quilloSourceTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Plays a script to the source over a real socket and compares, list by list, what the source
// reports. entry, answer and event build the "send" lines of the script, and words such as hello,
// sleep, silent, flood and close steer the server between them. Told is attached before start so
// that it catches the first list, and its waitFor holds the test until the script's final list has
// arrived. The callbacks come while the test's own thread waits, so Told guards what it collects
// with a lock. Each script therefore ends in a list that can be told from the ones before it.
std::string entry(const std::string& address, const std::string& state, const std::string& extra = "") {
    return R"({"address":")" + address + R"(","status":{"app":"claude","state":")" + state + "\"}" + extra + "}";
}
// The id 2 is that of the events.subscribe request, which makes this the answer to it. Several
// entries are passed as one string, joined by commas.
std::string answer(const std::string& entries) {
    return R"(send {"id":2,"jsonrpc":"2.0","result":{"terminals":[)" + entries + "]}}\n";
}
// The data is pasted in as raw JSON, so "{}" is the least a caller can pass.
std::string event(const std::string& type, const std::string& address, const std::string& data) {
    return R"(send {"jsonrpc":"2.0","method":"event","params":{"type":")" + type + R"(","terminal":")" + address +
           R"(","data":)" + data + "}}\n";
}

// What a source told, as texts: each list as its terminals, each blocked terminal.
class Told {
public:
    // The callbacks hold a pointer to this object, so it must outlive the source. The tests
    // declare Told first, which destroys the source before it.
    void attach(QuilloSource& source, std::function<std::string(const QuilloTerminal&)> describe = {}) {
        describe_ = describe ? std::move(describe) : [](const QuilloTerminal& t) { return t.address; };
        source.onChange = [this](const std::vector<QuilloTerminal>& list) {
            std::string text;
            // An empty list becomes an empty text, which is how a lost connection shows in the
            // expected lists. describe_ is set before the source starts and not changed
            // afterwards, so it is read without the lock.
            for (const auto& t : list) text += (text.empty() ? "" : ",") + describe_(t);
            const std::lock_guard<std::mutex> hold(lock_);
            lists_.push_back(text);
            changed_.notify_all();
        };
        // Wakes nobody, because waitFor looks at lists alone. Tests read blocked() once a later
        // list has arrived.
        source.onBlocked = [this](const QuilloTerminal& t) {
            const std::lock_guard<std::mutex> hold(lock_);
            blocked_.push_back(t.address);
        };
    }
    // Waits up to a minute for a list reading `text`.
    bool waitFor(const std::string& text) {
        std::unique_lock<std::mutex> hold(lock_);
        // Compares just the newest list, so one that is overtaken before this thread wakes can be
        // missed. Wait for the list the script ends on, and read the earlier ones from lists().
        // The check for empty comes first because back() needs an element.
        return changed_.wait_for(hold, 60s, [&] { return !lists_.empty() && lists_.back() == text; });
    }
    // Returns a copy made under the lock, so the caller can compare it while the source goes on
    // reporting.
    std::vector<std::string> lists() {
        const std::lock_guard<std::mutex> hold(lock_);
        return lists_;
    }
    std::vector<std::string> blocked() {
        const std::lock_guard<std::mutex> hold(lock_);
        return blocked_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lists_;
    std::vector<std::string> blocked_;
    std::function<std::string(const QuilloTerminal&)> describe_;
};

class QuilloSourceTest : public ::testing::Test {
protected:
    TestFolder folder;
    fs::path socket = folder / "default.sock";
    fs::path log = folder / "quillo.log";
};

TEST_F(QuilloSourceTest, GreetsAndSubscribesWithExactlyTwoLinesAndReadsTheFirstList) {
    // The working terminal is sent first, so finding w/1 in front shows that the source sorts the
    // list and does not just keep the order of arrival.
    FakeQuillo server(socket, "hello\n" + answer(entry("w/2", "working") + "," + entry("w/1", "blocked")), log);
    const auto started = std::chrono::steady_clock::now();
    const auto terminals = QuilloSource::readOnce(socket, 30);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the list ends the wait";
    ASSERT_EQ(terminals.size(), 2U);
    EXPECT_EQ(terminals[0].address, "w/1") << "blocked first";
    EXPECT_EQ(terminals[1].address, "w/2");
    const std::string logged = server.log();
    // The server notes who connected and then each line it receives. The pid is that of the test
    // itself, as the source connects from within this process.
    const std::string expected = "connect pid=" + std::to_string(::getpid()) + " uid=" + std::to_string(::geteuid()) + "\n" +
                                 R"({"id":1,"jsonrpc":"2.0","method":"hello","params":{"generation":1}})" "\n"
                                 R"({"id":2,"jsonrpc":"2.0","method":"events.subscribe","params":{}})" "\n";
    // Compares just the start of the log, since the server may note more after these lines.
    EXPECT_EQ(logged.substr(0, expected.size()), expected);
}

TEST_F(QuilloSourceTest, NothingAtThePathOrNoAnswerReadsAsNotRunning) {
    EXPECT_EQ(QuilloSource::defaultSocketPath("/home/someone"), "/home/someone/.local/state/quillo-core/default/default.sock");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(QuilloSource::readOnce(folder / "missing.sock", 30).empty());
    // With nothing at the path there is no answer to wait for, so the call returns at once and
    // does not use up its 30 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    FakeQuillo silent(socket, "hello\nsilent\n", log);
    // This server accepts and then stays silent, so the half-second limit ends the wait, with the
    // same empty result.
    EXPECT_TRUE(QuilloSource::readOnce(socket, 0.5).empty());
}

TEST_F(QuilloSourceTest, ABlockIsToldOnceAndNotForTerminalsBlockedAtTheFirstListOrAcrossARestart) {
    // The script sends this twice in a row. The repeat changes nothing, so it gives neither a
    // second report nor another list.
    const std::string blockB = event("status", "B", R"({"status":{"app":"claude","state":"blocked"}})");
    const std::string unblockB = event("status", "B", R"({"status":{"app":"claude","state":"working"}})");
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("A", "blocked") + "," + entry("B", "working")) + blockB + blockB +
                          "sleep 0.2\nclose\n"
                          "hello\n" + answer(entry("A", "blocked") + "," + entry("B", "blocked")) + unblockB + blockB +
                          event("created", "C", "{}"),
                      log);
    Told told;
    QuilloSource source(socket);
    // Shortens the pause before the second connection; it is set before start, like the callbacks.
    source.retry = 0.2;
    told.attach(source);
    source.start();
    ASSERT_TRUE(told.waitFor("A,B,C"));
    // One B comes from each connection. On the second, B is already blocked in the first list,
    // which is not reported; it has to go to working and block again. A is blocked in both first
    // lists and never reported.
    EXPECT_EQ(told.blocked(), (std::vector<std::string>{"B", "B"}));
    // In order: the first list, B blocked, the closed connection, the second first list, B
    // working, B blocked, C created.
    EXPECT_EQ(told.lists(), (std::vector<std::string>{"A,B", "A,B", "", "A,B", "A,B", "A,B", "A,B,C"}));
}

TEST_F(QuilloSourceTest, EventsChangeTheirTerminalOnly) {
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("A", "working", R"(,"name":"a1","cwd":"/x")")) +
                          event("status", "Z", R"({"name":"nobody"})") +                  // no such entry
                          event("foreground", "A", R"({"name":"vim","cwd":"/y"})") +
                          event("finished", "A", "{}") +
                          event("restarted", "A", R"({"state":"finished","cols":80})") +
                          event("renamed", "A", R"({"state":"finished","name":"a2"})") +
                          event("labels", "A", R"({"labels":{"vantor":1}})") +
                          event("doc", "A", R"({"name":"ignored"})") +
                          event("created", "A", R"({"name":"fresh","argv":["/usr/bin/zsh","-l"]})") +
                          event("removed", "A", "{}") + event("created", "END", "{}"),
                      log);
    Told told;
    QuilloSource source(socket);
    told.attach(source, [](const QuilloTerminal& t) {
        // A dash stands for a missing value and "?" is the agent of a terminal that names none, so
        // the bare END entry reads END:-:?:-:-:-.
        return t.address + ":" + t.name.value_or("-") + ":" + t.agent + ":" + t.cwd.value_or("-") + ":" +
               (t.cols ? std::to_string(*t.cols) : "-") + ":" + (t.vantor.value_or(false) ? "v" : "-");
    });
    source.start();
    ASSERT_TRUE(told.waitFor("END:-:?:-:-:-"));
    // Nine lists: the events for the unknown Z and of type doc give none. The foreground event
    // changes the folder, but the agent stays claude. The finished terminal leaves the list and
    // comes back with its old fields on restart, and the state inside the restarted and renamed
    // data does not remove it. A created event replaces the entry whole, so folder, columns and
    // label are gone.
    EXPECT_EQ(told.lists(), (std::vector<std::string>{"A:a1:claude:/x:-:-", "A:a1:claude:/y:-:-", "",
                                                      "A:a1:claude:/y:80:-", "A:a2:claude:/y:80:-", "A:a2:claude:/y:80:v",
                                                      "A:fresh:zsh:-:-:-", "", "END:-:?:-:-:-"}));
}

TEST_F(QuilloSourceTest, ATerminalWhoseStateChangesTakesItsPlaceInDisplayOrder) {
    const auto state = [](const char* address, const char* to) {
        return event("status", address, std::string(R"({"status":{"app":"claude","state":")") + to + "\"}}");
    };
    FakeQuillo server(socket,
                      "hello\n" + answer(entry("x/1", "working") + "," + entry("x/2", "working") + "," + entry("x/3", "working")) +
                          state("x/3", "blocked") + state("x/1", "blocked") + state("x/3", "done") + state("x/1", "working") +
                          event("created", "END", "{}"),
                      log);
    Told told;
    QuilloSource source(socket);
    told.attach(source);
    source.start();
    ASSERT_TRUE(told.waitFor("END,x/1,x/2,x/3"));
    // Blocked terminals stand first and the order within a group is by address: x/3 blocks and
    // leads, x/1 blocks and passes it, then x/3 falls back behind x/2. The last change of x/1
    // leaves the order as it was and is still told.
    EXPECT_EQ(told.lists(), (std::vector<std::string>{"x/1,x/2,x/3", "x/3,x/1,x/2", "x/1,x/3,x/2", "x/1,x/2,x/3",
                                                      "x/1,x/2,x/3", "END,x/1,x/2,x/3"}));
}

TEST_F(QuilloSourceTest, AConnectionGivenUpReadsEmptyUntilTheNextBringsTheListBack) {
    struct Case {
        const char* what;
        std::string fault;
    };
    // Each fault follows a good first list, so the source has something to lose. The flood is 84
    // bytes longer than 16 MiB, which is 16,777,216.
    const std::vector<Case> cases{
        {"an error member", R"(send {"jsonrpc":"2.0","error":{"code":-1}})" "\nclose\n"},
        {"an answer without terminals", R"(send {"id":2,"jsonrpc":"2.0","result":{}})" "\nclose\n"},
        {"missed without terminals", R"(send {"jsonrpc":"2.0","method":"missed","params":{}})" "\nclose\n"},
        {"16 MiB without a line feed", "flood 16777300\nclose\n"},
        {"silence", "silent\nclose\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, and a socket cannot be bound to a path that already exists, so
        // the previous one is removed first.
        fs::remove(socket);
        FakeQuillo server(socket, "hello\n" + answer(entry("A", "working")) + c.fault + "hello\n" +
                                      answer(entry("A", "working") + "," + entry("B", "working")),
                          log);
        Told told;
        QuilloSource source(socket);
        source.retry = 0.2;
        // Ends the silent case after about a second; in the other faults it is the content that
        // makes the source give up.
        source.receiveTimeout = 1;
        told.attach(source);
        source.start();
        ASSERT_TRUE(told.waitFor("A,B"));
        // Exactly three lists: a lost connection tells one empty list, and the next answer
        // replaces it whole.
        EXPECT_EQ(told.lists(), (std::vector<std::string>{"A", "", "A,B"}));
    }
}

TEST_F(QuilloSourceTest, StillBlockedOnlyWhileTheSameStretchLasts) {
    FakeQuillo server(socket,
                      "hello\n" + answer(R"({"address":"A","status_ms":5000,"status":{"state":"blocked","kind":"question"}},)" +
                                         entry("B", "working")),
                      log);
    Told told;
    QuilloSource source(socket);
    told.attach(source);
    source.start();
    ASSERT_TRUE(told.waitFor("A,B"));
    // A is blocked and therefore stands first, with B at index 1.
    const QuilloTerminal a = source.terminals().at(0);
    EXPECT_EQ(source.stillBlocked(a), a);
    QuilloTerminal other = a;
    // The entry's status_ms of 5000 gives a start of 5 seconds, so 6 means another stretch of
    // being blocked, even with the same address and kind.
    other.since = Clock::fromSecondsSince1970(6);
    EXPECT_FALSE(source.stillBlocked(other));
    other = a;
    other.kind = "permission";
    EXPECT_FALSE(source.stillBlocked(other));
    other = source.terminals().at(1);
    EXPECT_FALSE(source.stillBlocked(other)) << "not blocked";
    // This address is not in the list at all, which must read as not blocked and not as an error.
    other.address = "C";
    EXPECT_FALSE(source.stillBlocked(other));
}

TEST_F(QuilloSourceTest, OnlyASocketOfThisUserIsBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "serving as another user needs root";
    // The server runs under another user id and has to create its socket in this folder, so the
    // folder is opened to everyone.
    fs::permissions(folder.path(), fs::perms::all);
    FakeQuillo server(socket, "hello\n" + answer(entry("A", "working")), log,
                      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    // Without a socket here the empty result below would prove nothing about its owner.
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_TRUE(QuilloSource::readOnce(socket, 2).empty());
    EXPECT_TRUE(server.logs("connect pid=")) << "it connected";
    // The connection is made but no greeting goes out, so the owner is checked after connecting
    // and before the first line is sent.
    EXPECT_EQ(server.log().find("hello"), std::string::npos) << server.log();
}

TEST_F(QuilloSourceTest, APathTooLongForTheKernelIsNotCutToAnotherSocket) {
    // A socket listens at the path's first 103 bytes; the long path itself is a file.
    fs::path deep = folder.path();
    while (deep.string().size() < 90) deep /= "dddddddddd";
    fs::create_directories(deep);
    const fs::path longPath = deep / "default.sock.and.more.to.pass.the.limit";
    // On Linux a socket address holds 108 bytes, 107 and a closing zero, so this path cannot fit.
    ASSERT_GT(longPath.string().size(), 107U);
    std::ofstream(longPath) << "";
    const fs::path cut = longPath.string().substr(0, 103);
    FakeQuillo server(cut, "hello\n" + answer(entry("A", "working")), log);
    ASSERT_TRUE(fs::exists(cut));
    EXPECT_TRUE(QuilloSource::readOnce(longPath, 1).empty());
    // An empty log means that there was not even a connection to the socket at the shorter path.
    EXPECT_EQ(server.log(), "");
}

TEST(QuilloTerminalFrom, EntriesBecomeTerminalsAsTheMultiplexerDescribesThem) {
    const auto from = [](const char* text) { return QuilloSource::terminalFrom(json::parse(text)); };
    // Nothing comes back for an entry without an address, for a finished one, or for one whose
    // state is not a string.
    EXPECT_FALSE(from(R"({"name":"no address"})"));
    EXPECT_FALSE(from(R"({"address":"a","state":"finished"})"));
    EXPECT_FALSE(from(R"({"address":"a","state":7})"));
    // Several fields compete here. The state inside status wins over "live", the template comes
    // before the foreground program's name, and the blank foreground folder gives way to the
    // entry's own. 1500 milliseconds become 1.5 seconds, and 40.0 rows read as 40.
    const auto full = from(R"({"address":"w/1","name":"api","state":"live","template":"tmpl","cwd":"/own",
        "status":{"app":" ","state":"blocked","kind":"question","msg":"  ","title":"Allow?"},
        "foreground":{"name":"node","cwd":" "},"status_ms":1500,"labels":{"vantor":"1"},"pid":4321,"cols":120,"rows":40.0})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->address, "w/1");
    EXPECT_EQ(full->name, "api");
    EXPECT_EQ(full->agent, "tmpl") << "a blank app is passed over";
    EXPECT_EQ(full->state, "blocked");
    EXPECT_EQ(full->kind, "question");
    EXPECT_EQ(full->msg, "Allow?") << "a blank message gives way to the title";
    EXPECT_EQ(full->cwd, "/own");
    EXPECT_EQ(full->since, Clock::fromSecondsSince1970(1.5));
    EXPECT_EQ(full->vantor, true);
    EXPECT_EQ(full->pid, 4321);
    EXPECT_EQ(full->cols, 120);
    EXPECT_EQ(full->rows, 40);

    struct Case {
        const char* entry;
        const char* agent;
        bool vantor;
        std::optional<std::int32_t> pid;
    };
    // The agent falls back to the foreground program, then to the file name of the first argument,
    // then to "?"; an argv holding a non-string is not used at all. As a label, 1 counts both as
    // number and as text, but "true" and "1 " do not. A pid of zero or below is none, and 7.9 is
    // cut to 7.
    const std::vector<Case> cases{
        {R"({"address":"a","foreground":{"name":"vim"}})", "vim", false, std::nullopt},
        {R"({"address":"a","argv":["/usr/local/bin/codex","--x"],"pid":0})", "codex", false, std::nullopt},
        {R"({"address":"a","argv":[],"labels":{"vantor":1}})", "?", true, std::nullopt},
        {R"({"address":"a","argv":["x",3],"labels":{"vantor":"true"},"pid":-5})", "?", false, std::nullopt},
        {R"({"address":"a","labels":{"vantor":"1 "},"pid":7.9})", "?", false, 7},
    };
    for (const Case& c : cases) {
        const auto t = from(c.entry);
        // Stops the test at an entry that gave no terminal, because the lines below read through
        // the optional.
        ASSERT_TRUE(t) << c.entry;
        EXPECT_EQ(t->agent, c.agent) << c.entry;
        EXPECT_EQ(t->vantor, c.vantor) << c.entry;
        EXPECT_EQ(t->pid, c.pid) << c.entry;
    }
}

}  // namespace
}  // namespace quilloSourceTest
