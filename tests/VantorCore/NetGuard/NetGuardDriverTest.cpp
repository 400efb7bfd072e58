// The internet guard's runner on real links: the driver run inside network namespaces of
// the test's own (two provider links, each provider serving the public resolvers' port 443
// and the check page on port 80), ranking through a helper started there, watched from
// outside through its JSON lines, the netguard files and the routes.

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/NetGuard/RankNamespace.hpp"
#include "helper/HelperChild.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace netGuardDriverTest {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string fixtures = std::string(TAVRIN_FIXTURES) + "/netguard/";

// `spawn` uses `execv`, which does not search PATH, so the usual places are tried for a full path.
std::string ipProgram() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (::access(path, X_OK) == 0) return path;
    return "ip";
}

// Starts `arguments` with its standard output on the returned pipe's reading end (or -1).
pid_t spawn(const std::vector<std::string>& arguments, int* output = nullptr) {
    // The pointers refer to the strings in `arguments`, which outlive the call. The list is built
    // before the fork because the test process may have reader threads running, and a child forked
    // from such a process should not allocate memory before its exec.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int ends[2] = {-1, -1};
    // Close-on-exec keeps both ends out of children started later. If one of them held the writing
    // end, the reader would not see the end of the output when the driver exits. The copy that
    // `dup2` puts on descriptor 1 does not carry the flag, so it survives the exec.
    if (output && ::pipe2(ends, O_CLOEXEC) != 0) return -1;
    pid_t pid = ::fork();
    // If the exec fails, `_exit` ends the child without running the test's own exit handlers a
    // second time, and 127 shows up as its status in `finish`.
    if (pid == 0) {
        if (output) ::dup2(ends[1], 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent has to give up its writing end as well, or its reads would never come to an end.
    if (output) {
        ::close(ends[1]);
        *output = ends[0];
    }
    return pid;
}

// Signal 0 means just waiting. The result is the exit code, or 128 plus the signal that ended the
// process, so SIGKILL gives 137. Once this returns, the pid is reaped and may be given to another
// process, so callers must forget it.
int finish(pid_t pid, int signal) {
    if (signal) ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One provider's servers in its namespace; started again to change what they serve.
struct Provider {
    std::string ns;
    std::string reply;
    pid_t pid = -1;

    // up: the resolvers' port 443 answers; down: it is closed. The check page answers.
    void start(bool up) {
        // The old servers have to go first, since they hold the ports that the new ones need.
        stop();
        // `ip netns exec` and `env` each replace themselves with the next program, so `pid` ends
        // up as the python process and the kill in `stop` reaches the server itself.
        pid = spawn({ipProgram(), "netns", "exec", ns, "/usr/bin/env", "python3", fixtures + "provider.py",
                     up ? "up" : "down", reply});
        // The command is left open here: each use below adds the port and the closing quote. Bash
        // exits with 0 once the connection is accepted, so polling it shows when the server is
        // listening.
        const std::string probe = "ip netns exec " + ns + " bash -c 'exec 3<>/dev/tcp/127.0.0.1/";
        within(5, [&] { return RankNamespace::run(probe + "80' 2>/dev/null") == 0; });
        // With `down` this port stays closed, and waiting for it would only use up the five
        // seconds.
        if (up) within(5, [&] { return RankNamespace::run(probe + "443' 2>/dev/null") == 0; });
    }
    void stop() {
        // The check matters because a kill to pid -1 would go to every process the test may
        // signal. Setting -1 afterwards lets `start`, a caller and the destructor all call this in
        // any order.
        if (pid > 0) finish(pid, SIGKILL);
        pid = -1;
    }
    ~Provider() { stop(); }
};

// The driver's output, line by line, read as it comes.
class Driver {
public:
    explicit Driver(const std::vector<std::string>& arguments) {
        pid_ = spawn(arguments, &output_);
        // The thread is started in the body, not in the initializer list, because it uses the
        // mutex and the lines, which are declared after `reader_` and have to exist first.
        reader_ = std::thread([this] {
            std::string buffer;
            char chunk[4096];
            for (ssize_t n; (n = ::read(output_, chunk, sizeof chunk)) > 0;) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                // A read may end in the middle of a line or hold several, so whole lines are cut
                // off the front and the remainder waits for the next chunk.
                for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                    std::lock_guard lock(mutex_);
                    // Parsing does not throw here. Output that is not a JSON object is kept as an
                    // empty object, so matchers can call `value` on every line and `rest` still
                    // shows that something was printed.
                    json line = json::parse(buffer.substr(0, end), nullptr, false);
                    lines_.push_back(line.is_object() ? line : json::object());
                    buffer.erase(0, end + 1);
                }
            }
        });
    }
    // The order is needed: the kill closes the writing end, which ends the reader's loop, and the
    // descriptor can be closed only after the join, since the thread reads from it until then.
    ~Driver() {
        if (pid_ > 0) finish(pid_, SIGKILL);
        reader_.join();
        ::close(output_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for a driver that stops by itself or has already been signalled; it sends nothing.
    // Clearing the pid keeps the destructor from signalling a process that is already reaped.
    int end() {
        int status = finish(pid_, 0);
        pid_ = -1;
        return status;
    }

    // The first line after the last one found that `match`es, waited for up to `seconds`.
    template <class Match> std::optional<json> next(double seconds, Match match) {
        std::optional<json> found;
        within(seconds, [&] {
            // The lock is taken afresh for each try, so the reader can add lines between two
            // tries.
            std::lock_guard lock(mutex_);
            // Lines passed over are gone for later searches too. Callers must therefore ask in the
            // order in which the driver prints: a status skipped while looking for an event is not
            // found afterwards.
            for (; cursor_ < lines_.size(); ++cursor_) {
                if (match(lines_[cursor_])) {
                    found = lines_[cursor_++];
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The next status, and the next history entry of an event of `kind`.
    std::optional<json> nextStatus(double seconds, const std::function<bool(const json&)>& match) {
        // The kind is tested first, because reading `status` from a constant object that lacks it
        // is not allowed. `match` sees just the inner status.
        std::optional<json> line =
            next(seconds, [&](const json& l) { return l.value("kind", "") == "status" && match(l["status"]); });
        return line ? std::optional((*line)["status"]) : std::nullopt;
    }
    std::optional<json> nextEvent(double seconds, const std::string& kind) {
        // The outer `event` is the history entry, which also holds names such as `toName`; the
        // inner one is the event itself. The entry is what gets returned.
        std::optional<json> line = next(seconds, [&](const json& l) {
            return l.value("kind", "") == "event" && l["event"]["event"].value("kind", "") == kind;
        });
        return line ? std::optional((*line)["event"]) : std::nullopt;
    }
    // The lines after the last one found.
    std::vector<json> rest() {
        // Copies under the lock and leaves the cursor where it is, so the same lines can still be
        // searched.
        std::lock_guard lock(mutex_);
        return {lines_.begin() + static_cast<std::ptrdiff_t>(cursor_), lines_.end()};
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<json> lines_;
    // Index of the first line not yet searched. An index stays right while the reader appends,
    // whereas an iterator could be invalidated.
    std::size_t cursor_ = 0;
};

// A link that is not listed gives an empty text, which equals none of the states the tests wait
// for.
std::string health(const json& status, const std::string& bsd) {
    for (const json& link : status.value("links", json::array()))
        if (link["service"].value("bsd", "") == bsd) return link.value("health", "");
    return "";
}

std::string idOf(const json& status, const std::string& bsd) {
    for (const json& link : status.value("links", json::array()))
        if (link["service"].value("bsd", "") == bsd) return link["service"].value("id", "");
    return "";
}

// A missing file gives an empty value, so two readings compare equal when the file was absent both
// times.
std::optional<fs::file_time_type> modified(const fs::path& file) {
    std::error_code error;
    fs::file_time_type at = fs::last_write_time(file, error);
    return error ? std::nullopt : std::optional(at);
}

TEST(NetGuardDriver, ADefectiveConfigurationIsSetAsideAndTheDefaultsRun) {
    TestFolder data;
    // One value of the wrong type is enough to reject the file. The valid `returnHold` of 2 must
    // not survive either, which is why the printed configuration is compared with the full
    // defaults.
    const std::string bad = R"({"enabled": "yes", "returnHold": 2})";
    ASSERT_TRUE(Files::writeAtomically(data / "netguard.json", bad));
    // Nothing listens on this socket path, so the test runs without a helper and without
    // namespaces.
    Driver driver({NETGUARD_DRIVER, data.path().string(), "--portal-host", "", "--helper-socket",
                   (data / "no-helper.sock").string()});
    std::optional<json> config = driver.next(10, [](const json& line) { return line.value("kind", "") == "config"; });
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["config"], json::parse(Json::toJson(NetGuardConfig{}, Json::Form::reference).value()));

    // The owner's text must be kept byte for byte under the new name, and no file with defaults
    // may appear in its place.
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data.path()))
        if (entry.path().filename().string().starts_with("netguard.json.bad-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Files::read(aside[0]), bad);
    EXPECT_FALSE(Files::exists(data / "netguard.json"));

    ::kill(driver.pid(), SIGTERM);
    // The line and the status 0 together show an orderly stop; a driver killed by the signal would
    // give 143.
    EXPECT_TRUE(driver.next(10, [](const json& line) { return line.value("kind", "") == "stopped"; }));
    EXPECT_EQ(driver.end(), 0);
}

TEST(NetGuardDriver, GuardsTwoRealLinksThroughTheHelper) {
    RankNamespace ns;
    SKIP_WITHOUT_NAMESPACES(ns);
    if (RankNamespace::run("command -v python3 >/dev/null && command -v bash >/dev/null") != 0)
        GTEST_SKIP() << "python3 and bash are needed";
    // Taken before anything is ranked. Each time the guard has to withdraw, the routes are
    // compared with this text.
    const std::string before = ns.routes();
    // Asks the kernel which link a packet would take, so the tests judge the effect of the metrics
    // and not just the table.
    auto via = [&](const std::string& link) { return ns.ip("-4 route get 1.1.1.1").find("dev " + link) != std::string::npos; };

    TestFolder replies;
    ASSERT_TRUE(Files::writeAtomically(replies / "success", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nSuccess"));
    Provider a{ns.name + "-a", (replies / "success").string()}, b{ns.name + "-b", (replies / "success").string()};
    a.start(true);
    b.start(true);

    // The helper, serving the driver alone, inside the namespace.
    HelperChild helper;
    std::vector<std::string> helperArguments{ipProgram(), "netns", "exec", ns.name, HELPER_BINARY, "--socket",
                                             helper.socket.string(), "--app", NETGUARD_DRIVER, "--uid", "65534"};
    for (const std::string& p : helper.places()) helperArguments.push_back(p);
    fs::create_directories(helper.socket.parent_path());
    // Lets users other than the folder's owner enter it; a process running as another user could
    // not reach the socket otherwise.
    fs::permissions(helper.folder.path(), fs::perms(0755));
    helper.pid = helper.run(helperArguments);
    // The driver must not be started before this, or there would be no helper to answer it.
    ASSERT_TRUE(within(10, [&] { return helper.starts() == 1; })) << helper.logText();
    const std::vector<std::string> inside{ipProgram(), "netns", "exec", ns.name, NETGUARD_DRIVER};
    auto driverWith = [&](std::vector<std::string> arguments) {
        std::vector<std::string> all = inside;
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.insert(all.end(), {"--helper-socket", helper.socket.string()});
        return all;
    };

    {  // One ranking request, as the runner sends it.
        struct Row {
            std::vector<std::string> names;
            int status;
            std::string message;
            bool viaB;
        };
        // The rows build on each other. The first ranks `a0` last, so traffic moves to `b0`. The
        // two refused requests must leave that ranking standing, even the one that names the valid
        // `a0` next to an unknown interface. The empty list lifts it, and the routes are as
        // before.
        for (const Row& row : {Row{{"a0"}, 0, "", true}, Row{{"a0/1"}, 1, "not interface names", true},
                               Row{{"zz9", "a0"}, 1, "no interface zz9", true}, Row{{}, 0, "", false}}) {
            std::vector<std::string> arguments{"rank"};
            arguments.insert(arguments.end(), row.names.begin(), row.names.end());
            Driver rank(driverWith(arguments));
            const json expected{{"kind", "rank"}, {"ok", row.status == 0}, {"message", row.message}};
            // The whole line is compared, so an additional key would fail as well.
            EXPECT_TRUE(rank.next(10, [&](const json& line) { return line == expected; })) << expected.dump();
            EXPECT_EQ(rank.end(), row.status);
            EXPECT_EQ(via("b0"), row.viaB) << ns.ip("-4 route get 1.1.1.1");
        }
        EXPECT_EQ(ns.routes(), before);
    }

    TestFolder data;
    // Short holds, so that a switch and a return come within seconds.
    const json config{{"enabled", true},    {"interval", 2},   {"suspectInterval", 1}, {"failuresToLeave", 2},
                      {"returnHold", 2},    {"successesToReturn", 2}, {"grace", 0}};
    // The file has to be in place before the driver starts. With no grace and two failures to
    // leave, the second failed probe in a row is enough for a switch.
    ASSERT_TRUE(Files::writeAtomically(data / "netguard.json", config.dump()));
    Driver driver(driverWith({data.path().string(), "--probe-hosts", "1.1.1.1,8.8.8.8", "--portal-host", "198.51.100.80"}));
    // Starts from the file as it is now, not from `config`, so anything it has gained since the
    // start is kept. The signal makes the driver read it again.
    auto reconfigure = [&](bool enabled) {
        json now = json::parse(Files::read(data / "netguard.json").value_or("{}"));
        now["enabled"] = enabled;
        ASSERT_TRUE(Files::writeAtomically(data / "netguard.json", now.dump()));
        ::kill(driver.pid(), SIGHUP);
    };

    // Both links answer: the first one carries the traffic.
    std::optional<json> status = driver.nextStatus(15, [](const json& s) {
        return health(s, "a0") == "ok" && health(s, "b0") == "ok" && s.contains("active");
    });
    ASSERT_TRUE(status);
    // The ids come from the driver's own status, and later statuses and events are checked against
    // them.
    const std::string idA = idOf(*status, "a0"), idB = idOf(*status, "b0");
    EXPECT_EQ((*status)["active"], idA);
    EXPECT_FALSE((*status)["onBackup"]);
    EXPECT_EQ((*status)["links"][0]["service"]["name"], "ISP one");
    EXPECT_TRUE(via("a0"));

    // ISP one's resolvers stop answering (its check page still says "Success").
    a.start(false);
    // The check page still answers properly, so the reason has to be "failed" and not "portal".
    std::optional<json> failover = driver.nextEvent(20, "failover");
    ASSERT_TRUE(failover);
    EXPECT_EQ((*failover)["event"]["from"], idA);
    EXPECT_EQ((*failover)["event"]["to"], idB);
    EXPECT_EQ((*failover)["event"]["why"], "failed");
    EXPECT_EQ((*failover)["toName"], "ISP two");
    EXPECT_TRUE(driver.nextStatus(5, [&](const json& s) { return s["onBackup"] == true && s["active"] == idB; }));
    EXPECT_TRUE(within(3, [&] { return via("b0"); })) << ns.ip("-4 route get 1.1.1.1");
    // The link that was left keeps its default route. It merely gets a metric so high that the
    // other link's route wins.
    EXPECT_EQ(ns.defaultMetric("-4", "a0"), "1000100");

    // Commands from another process: one with a duration not offered and one too old are
    // dropped; a pause is taken at the next step and lifts the ranking.
    for (NetGuardCommand command : {NetGuardCommand{NetGuardCommand::Action::pause, std::nullopt, 30, Clock::now()},
                                    NetGuardCommand{NetGuardCommand::Action::pause, std::nullopt, 15,
                                                    Clock::now() - std::chrono::seconds(30)}}) {
        ASSERT_TRUE(NetGuardFiles::send(command, data.path()));
        // The file disappears when the driver takes the command, even one it then drops. Waiting
        // for this keeps the second command from meeting the first one's file.
        EXPECT_TRUE(within(3, [&] { return !Files::exists(data / NetGuardFiles::commandName); }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a step after the last take
    // `rest` leaves the cursor alone, and lines without a status count as not paused.
    for (const json& line : driver.rest()) EXPECT_NE(line.value("status", json::object()).value("paused", false), true);
    const Date pauseDate = Clock::now();
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(NetGuardFiles::send({NetGuardCommand::Action::pause, std::nullopt, 15, pauseDate}, data.path()));
    status = driver.nextStatus(5, [](const json& s) { return s["paused"] == true; });
    ASSERT_TRUE(status);
    EXPECT_LE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    // The limit counts from the date in the command, not from the moment it was taken: 15 minutes
    // are 900 seconds.
    EXPECT_NEAR((*status)["pausedUntil"].get<double>(), Clock::secondsSinceReference(pauseDate) + 900, 1e-3);
    // The status may be printed before the routes have changed, so the routes are polled.
    EXPECT_TRUE(within(3, [&] { return ns.routes() == before; })) << ns.routes();

    // Resumed: the backup carries the traffic again.
    ASSERT_TRUE(NetGuardFiles::send({NetGuardCommand::Action::resume, std::nullopt, std::nullopt, Clock::now()}, data.path()));
    // ISP one is still down, so the renewed choice falls on the backup.
    EXPECT_TRUE(driver.nextStatus(5, [&](const json& s) { return s["paused"] == false && s["active"] == idB; }));
    EXPECT_TRUE(within(3, [&] { return via("b0"); }));

    // The owner switches the guard off, and on again.
    reconfigure(false);
    EXPECT_TRUE(driver.nextStatus(5, [](const json& s) { return s["enabled"] == false; }));
    EXPECT_TRUE(within(3, [&] { return ns.routes() == before; })) << ns.routes();
    // A guard that is switched off leaves no status file behind.
    EXPECT_FALSE(Files::exists(data / NetGuardFiles::statusName));
    reconfigure(true);
    EXPECT_TRUE(driver.nextStatus(10, [&](const json& s) { return s["enabled"] == true && s["active"] == idB; }));
    EXPECT_TRUE(within(3, [&] { return via("b0"); }));

    // ISP one answers again: back to it once it has held, the routes as they were.
    a.start(true);
    std::optional<json> back = driver.nextEvent(20, "back");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["event"]["to"], idA);
    // With the first link back in use no ranking is needed, so the routes must match the first
    // snapshot exactly.
    EXPECT_TRUE(within(3, [&] { return ns.routes() == before; })) << ns.routes();

    // Onto the backup once more, then every probe hangs (the providers' answers are
    // dropped) and the driver is stopped while a round is out.
    a.start(false);
    ASSERT_TRUE(driver.nextEvent(20, "failover"));
    ASSERT_TRUE(within(3, [&] { return via("b0"); }));
    // The replies are dropped without a word, so probes hang until they time out instead of being
    // refused at once. `side` continues the namespace name: "-a" selects the first provider.
    for (const char* side : {"-a route add blackhole 10.1.0.2/32", "-b route add blackhole 10.2.0.2/32"})
        ASSERT_EQ(RankNamespace::run("ip -n " + ns.name + side), 0);
    // The suspect state proves that hanging probes are already being counted.
    ASSERT_TRUE(driver.nextStatus(15, [](const json& s) { return health(s, "b0") == "suspect"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // into the next round
    ::kill(driver.pid(), SIGTERM);
    ASSERT_TRUE(driver.next(5, [](const json& line) { return line.value("kind", "") == "stopped"; }));
    // The log's length is noted so that the search further down covers only what the helper does
    // after the stop.
    const std::size_t rankedBefore = helper.logText().size();
    // File times are taken after the "stopped" line and compared after the exit: once that line is
    // out, a probe round still under way may not write anything more.
    std::vector<std::optional<fs::file_time_type>> files;
    for (const char* name : {"netguard.json", "netguard-history.json", "netguard-usage.json"})
        files.push_back(modified(data / name));
    EXPECT_EQ(driver.end(), 0);
    // The message after `<<` is evaluated only when the check fails, so `front` is not called on
    // an empty list.
    EXPECT_TRUE(driver.rest().empty()) << driver.rest().front().dump();
    std::size_t i = 0;
    for (const char* name : {"netguard.json", "netguard-history.json", "netguard-usage.json"})
        EXPECT_EQ(modified(data / name), files[i++]) << name;
    EXPECT_FALSE(Files::exists(data / NetGuardFiles::statusName));
    EXPECT_TRUE(within(2, [&] { return ns.routes() == before; })) << ns.routes();
    // A late ranking of `a0` would undo the cleanup. The helper is still running here, so the
    // restored routes are not owed to its own stop.
    EXPECT_EQ(helper.logText().find("ranked last: a0", rankedBefore), std::string::npos) << helper.logText();
    EXPECT_EQ(helper.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace netGuardDriverTest
