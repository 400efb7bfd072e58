// The trail driver's day book from outside: flow events and commands on standard input, a
// scratch data directory, owner tables made by the driver, an agent stand-in that is a copy
// of sh named "claude".

#include "Platform/Crypto.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace trailBookDriverTest {

namespace {

namespace fs = std::filesystem;

// 2026-12-16 23:59:30 in Berlin.
constexpr long long beforeMidnight = 1797461970;
// As hexadecimal this is 32 bytes of 0xaa, the key with which a test below checks the signature of
// the known owners.
const std::string keyHex(64, 'a');

// A missing file reads as empty, which the polling loops below rely on. Binary mode keeps the zero
// bytes that part the words of a /proc command line.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The status stays -1 when the driver did not exit by itself, for example when a signal ended it.
struct DriverRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test starts the real driver, either to its end through run() and book() or live through
// startLive() and finish(). It then compares the output with the files the driver left in the
// shared data directory. Processes made as event sources are noted in started_ and killed after
// the test.
class TrailBookDriver : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver shares this program's data directory, which each test starts empty.
        ::setenv("TAVVAN_STORE_DIR", VantorStore::directory().c_str(), 1);
        ::setenv("HOME", folder_.path().c_str(), 1);
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        std::ofstream(folder_ / "table.tsv") << "8.8.8.0\t8.8.8.255\t64500\tUS\tEXAMPLE-NET\n";
        ASSERT_EQ(run({"asn-table-make", (folder_ / "table.tsv").string(), table().string()}, "").status, 0);
        std::ofstream(folder_ / "key") << keyHex << "\n";
    }
    void TearDown() override {
        // The sleeps are no children of this process and would otherwise run on for up to a
        // minute.
        for (pid_t pid : started_) ::kill(pid, SIGKILL);
        ::unsetenv("TZ");
        ::tzset();
    }

    fs::path table() const { return folder_ / "table.bin"; }
    fs::path dayFile(const std::string& key) const { return NetTrailFiles::day(key, NetTrailFiles::days()); }

    // Runs the driver to its end. The input is a file, so the driver meets the end of its input
    // right after the given text. Each call overwrites the files of the one before, and arguments
    // are put in single quotes, so they must not contain one.
    DriverRun run(const std::vector<std::string>& args, const std::string& input) {
        // The driver is looked for beside the running test program, whatever the working directory
        // is.
        std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "trail-driver").string();
        std::ofstream(folder_ / "in", std::ios::trunc) << input;
        std::string command = "'" + driver + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " < '" + (folder_ / "in").string() + "' > '" + (folder_ / "out").string() + "' 2> '" +
                   (folder_ / "err").string() + "'";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder_ / "out"), slurp(folder_ / "err")};
    }

    std::vector<std::string> bookArguments(const std::vector<std::string>& extra) const {
        std::vector<std::string> args{"book", "--asn", table().string(), "--key-file", (folder_ / "key").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Zero learning hours make a new owner count at once. Passing an empty list instead leaves the
    // driver its own learning period.
    DriverRun book(const std::string& input, std::vector<std::string> extra = {"--learning-hours", "0"}) {
        return run(bookArguments(extra), input);
    }

    // The driver with its standard input kept open, so the test can answer what it does.
    struct Live {
        // The descriptor is the write end of the driver's standard input. It belongs to the test
        // until finish() closes it.
        pid_t pid = -1;
        int input = -1;
        void write(const std::string& text) const {
            // The leading :: is needed, as a plain write would name this method. A short write
            // fails the test, since half an event would garble the line after it.
            ASSERT_EQ(::write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        }
    };

    // Whether the driver can run in network and user namespaces of its own (unshare -rn).
    static bool ownNetwork() { return std::system("unshare -rn ip link set lo up 2>/dev/null") == 0; }

    // The driver in network and user namespaces of its own with only the loopback up, so
    // the self-test's child reaches nothing beyond this machine.
    Live startLive(const std::vector<std::string>& args) {
        std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "trail-driver").string();
        // With sh -c, the word after the script becomes $0 and the rest $@, so the script runs the
        // driver with its arguments unchanged. The exec keeps the process number: the pid from
        // fork stays the driver's, which the search for its children needs.
        std::vector<std::string> words{"unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"", driver};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `words`, which must not change from here until the
        // exec.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // Both paths are built before the fork, so the child only has to open them.
        std::string out = (folder_ / "out").string(), err = (folder_ / "err").string();
        int ends[2];
        // Close-on-exec keeps the write end out of the driver. If the driver held it too, its own
        // input would never end and finish() would wait for good. The copies made with dup2 do not
        // inherit the flag and survive the exec.
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The status 127 is the one shells use for a command that could not be run, so a
            // failed start is told apart from the driver's own result.
            if (o < 0 || e < 0 || ::dup2(ends[0], 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[0]);
        return {pid, ends[1]};
    }

    // Closing the input tells the driver to stop; only after the wait is its output complete. The
    // Live must not be used again, since its descriptor is closed.
    DriverRun finish(Live& live) {
        ::close(live.input);
        int status = 0;
        ::waitpid(live.pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder_ / "out"), slurp(folder_ / "err")};
    }

    // The output once it holds `lines` lines (or a generous while has passed).
    std::string outputLines(std::size_t lines) {
        // 3000 rounds of 10 ms are about 30 seconds.
        for (int i = 0; i < 3000; ++i) {
            std::string out = slurp(folder_ / "out");
            // Counting line feeds leaves out a last line that is only half written.
            if (static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= lines) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return slurp(folder_ / "out");
    }

    // The self-test's child of the driver and the ports it was given (TCP IPv4, TCP IPv6,
    // UDP), as /proc shows them.
    struct SelfTestChild {
        pid_t pid = 0;
        std::vector<std::string> ports;
    };

    // Polls /proc for up to about 30 seconds, as the child appears some time after the command. On
    // failure the pid is 0, which the callers check before they write any flows.
    static SelfTestChild selfTestChild(pid_t driver) {
        for (int i = 0; i < 3000; ++i) {
            std::error_code ec;
            // Linux lists children under the thread that started them, so the children of every
            // thread are read. The error code turns a driver that has already gone into an empty
            // round instead of an exception.
            for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(driver) + "/task", ec)) {
                std::istringstream children(slurp(task.path() / "children"));
                for (pid_t pid; children >> pid;) {
                    std::string cmdline = slurp("/proc/" + std::to_string(pid) + "/cmdline");
                    std::vector<std::string> words;
                    // Splits at the zero bytes that end each word: "a", zero, "bc", zero gives "a"
                    // and "bc". A last word without its zero byte is kept as well.
                    for (std::size_t at = 0, end; at < cmdline.size(); at = end + 1) {
                        end = cmdline.find('\0', at);
                        if (end == std::string::npos) end = cmdline.size();
                        words.push_back(cmdline.substr(at, end - at));
                    }
                    // Five words are the program, the subcommand and three ports. A process that
                    // does not show them yet is passed over and looked at again in the next round.
                    if (words.size() == 5 && words[1] == "nettrail-selftest")
                        return {pid, {words.begin() + 2, words.end()}};
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no self-test child under the driver";
        return {};
    }

    // The flows the child makes, as the flow statistics would report them.
    static std::string childFlows(const SelfTestChild& c, long long t) {
        // Each flow is a pair of lines with the same id: it opens, then it ends with the bytes
        // sent.
        auto flow = [&](int id, const std::string& address, const char* provider, int tx) {
            std::string common = ",\"t\":" + std::to_string(t) + ",\"id\":" + std::to_string(id) +
                                 ",\"processID\":" + std::to_string(c.pid) + ",\"remoteAddress\":\"" + address +
                                 "\",\"provider\":\"" + provider + "\"";
            return "{\"ev\":\"new\"" + common + "}\n{\"ev\":\"gone\"" + common + ",\"txBytes\":" + std::to_string(tx) +
                   "}\n";
        };
        std::string flows = flow(901, "127.0.0.1:" + c.ports[0], "TCP", 4000) +
                            flow(902, "127.0.0.1:" + c.ports[2], "UDP", 500) + flow(903, "192.0.2.1:9", "TCP", 0) +
                            flow(904, "8.8.8.8:443", "TCP", 100);
        // Port "0" means the child was given no IPv6 listener, so there is no such flow to report.
        if (c.ports[1] != "0") flows += flow(905, "[::1]:" + c.ports[1], "TCP", 3700);
        return flows;
    }

    // Asks a live driver for a self-test; its child.
    static SelfTestChild selfTestOf(const Live& live) {
        // The command has to go out first, because the child exists only once the driver has read
        // it.
        live.write("selftest\n");
        return selfTestChild(live.pid);
    }

    // The health record of the output's line `index` (from 0).
    static NetTrailHealth healthLine(const std::string& out, std::size_t index) {
        std::istringstream lines(out);
        std::string line;
        for (std::size_t i = 0; i <= index; ++i) std::getline(lines, line);
        std::optional<NetTrailMessage> m = NetTrailMessage::parse(line);
        EXPECT_TRUE(m && m->type == NetTrailMessage::Kind::health && m->health) << line;
        // A missing record has already failed the check above; the empty one lets the caller go on
        // without reading a null.
        return m && m->health ? *m->health : NetTrailHealth{};
    }

    static long long nowSeconds() { return static_cast<long long>(Clock::secondsSince1970(Clock::now())); }

    // A copy of sh named "claude", working in `project`, with a sleep under it; neither
    // has this test above it. The sleep's pid.
    pid_t agentChild() {
        fs::create_directories(folder_ / "project");
        // The agent is recognised by the name of its program, so a plain shell under the name
        // "claude" is enough.
        fs::copy_file("/bin/sh", folder_ / "claude", fs::copy_options::overwrite_existing);
        // The inner shell writes its own pid ($$) and that of its sleep ($!). Its wait keeps it
        // alive as the parent of the sleep. The brackets with the & inside let the outer shell end
        // at once, which cuts the agent off from this test's own process tree.
        std::string command = "cd '" + (folder_ / "project").string() + "' && ( ../claude -c 'echo $$ > ../agent; " +
                              "sleep 60 & echo $! > ../child; wait' & )";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return waitForPid("child", "agent");
    }

    // A sleep whose parent is gone.
    pid_t orphan() {
        std::string command = "( sleep 60 & echo $! > '" + (folder_ / "orphan").string() + "' ) ";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return waitForPid("orphan", nullptr);
    }

    // Waits up to about 2 seconds for the pid files. With a parent file both pids are noted for
    // TearDown, but only the child's is returned.
    pid_t waitForPid(const char* file, const char* parentFile) {
        for (int i = 0; i < 200; ++i) {
            std::string text = slurp(folder_ / file);
            // The line feed at the end shows that the number is complete; without this check a pid
            // could be read half written.
            if (!text.empty() && text.back() == '\n' && (!parentFile || slurp(folder_ / parentFile).ends_with("\n"))) {
                pid_t pid = std::stoi(text);
                started_.push_back(pid);
                if (parentFile) started_.push_back(std::stoi(slurp(folder_ / parentFile)));
                return pid;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no pid in " << file;
        return 0;
    }

    // One event as a JSON object on a line of its own. The time is given by the caller, so a test
    // can place events on any day.
    static std::string event(const char* kind, long long t, int id, pid_t pid, const char* address = "8.8.8.8:443") {
        return std::string("{\"ev\":\"") + kind + "\",\"t\":" + std::to_string(t) + ",\"id\":" + std::to_string(id) +
               ",\"processID\":" + std::to_string(pid) + ",\"remoteAddress\":\"" + address + "\"}\n";
    }

    std::optional<NetTrailDay> day(const std::string& key) { return NetTrailFiles::read<NetTrailDay>(dayFile(key)); }

    TestFolder folder_;
    std::vector<pid_t> started_;
};

TEST_F(TrailBookDriver, AnAgentsFirstNewOwnerIsAlertedOnceAndBookedWithItsFolder) {
    pid_t child = agentChild();
    pid_t agent = std::stoi(slurp(folder_ / "agent"));
    std::optional<ProcessReading> agentReading = ProcessTable::basic(agent);
    ASSERT_TRUE(agentReading);
    const long long now = static_cast<long long>(Clock::secondsSince1970(Clock::now()));
    // The session id joins agent, pid and start time: pid 812 started at tick 90417 gives
    // "claude-812-90417". The start time tells apart two processes that got the same pid one after
    // the other.
    const std::string session = "claude-" + std::to_string(agent) + "-" + std::to_string(agentReading->startTicks);

    DriverRun first = book(event("new", now, 1, child) + event("gone", now, 1, child));
    EXPECT_EQ(first.status, 0) << first.err;
    // The JSON form of the date brings its own quotation marks, so the expected text below adds
    // none.
    std::string date = Json::toJson(Clock::fromSecondsSince1970(static_cast<double>(now)), Json::Form::store).value();
    EXPECT_EQ(first.out, R"({"alert":{"agent":"claude","asn":64500,"date":)" + date +
                             R"(,"owner":"EXAMPLE-NET","session":")" + session + R"("},"type":"alert"})" + "\n");

    std::string today = NetTrailFiles::dayString(Clock::fromSecondsSince1970(static_cast<double>(now)));
    std::optional<NetTrailDay> d = day(today);
    ASSERT_TRUE(d);
    const NetTrailSessionDay& s = d->sessions.at(session);
    EXPECT_EQ(s.session.folder, (folder_ / "project").string());
    // Entries are keyed by "o:" and the owner's name when the table knows the address.
    EXPECT_EQ(s.entries.at("o:EXAMPLE-NET").newOwner, true);
    EXPECT_EQ(slurp(NetTrailFiles::known()), slurp(NetTrailFiles::knownCopy()));
    std::optional<KnownOwners> known = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->valid(std::string(32, '\xaa')));

    // A new run of the driver, so its silence shows that the known owner was read back from disk.
    DriverRun again = book(event("new", now, 2, child));
    EXPECT_EQ(again.out, "");
    pid_t outside = orphan();
    book(event("new", now, 3, outside));
    ASSERT_TRUE(day(today));
    // A process with no agent above it makes no session; its connection is only counted under
    // `other`.
    EXPECT_EQ(day(today)->other.connections, 1);
}

TEST_F(TrailBookDriver, WhileLearningOrWithoutATableNothingIsAlerted) {
    pid_t child = agentChild();
    const long long now = static_cast<long long>(Clock::secondsSince1970(Clock::now()));
    const std::string today = NetTrailFiles::dayString(Clock::fromSecondsSince1970(static_cast<double>(now)));
    // Without "--learning-hours 0" the driver is still learning: the owner is noted as learned and
    // no alert is given.
    DriverRun learning = book(event("new", now, 1, child), {});
    EXPECT_EQ(learning.out, "");
    EXPECT_EQ(day(today)->learned, std::vector<std::string>{"EXAMPLE-NET"});

    // Otherwise the owner learned above would be known already, and the silence of the next run
    // would prove nothing.
    NetTrailFiles::deleteAll();
    DriverRun noTable = run({"book", "--learning-hours", "0"}, event("new", now, 1, child));
    EXPECT_EQ(noTable.status, 0);
    EXPECT_EQ(noTable.out, "");
    EXPECT_EQ(noTable.err, "owner table missing\n");
    ASSERT_TRUE(day(today));
    ASSERT_EQ(day(today)->sessions.size(), 1u);
    // Without a table the session is still recorded, under the entry "a:unknown" instead of an
    // owner.
    EXPECT_TRUE(day(today)->sessions.begin()->second.entries.count("a:unknown"));
}

TEST_F(TrailBookDriver, EventsAcrossMidnightMakeTwoDaysAndALateEventContinuesItsDay) {
    pid_t outside = orphan();
    // The times are 23:59:30, then 00:00:30 on the next day, then 23:59:50 of the first day again.
    // The third event must be added to the 16th, although the 17th is already open.
    DriverRun r = book(event("new", beforeMidnight, 1, outside) + event("new", beforeMidnight + 60, 2, outside) +
                 event("new", beforeMidnight + 20, 3, outside));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(day("2026-12-16") && day("2026-12-17"));
    // The list runs from the newest day to the oldest.
    EXPECT_EQ(NetTrailFiles::dayList(NetTrailFiles::days()), (std::vector<std::string>{"2026-12-17", "2026-12-16"}));
    EXPECT_EQ(day("2026-12-16")->other.connections, 2);
    EXPECT_EQ(day("2026-12-17")->other.connections, 1);
}

TEST_F(TrailBookDriver, AnEditedKnownOwnersFileIsReportedAtTheNextStart) {
    pid_t child = agentChild();
    const long long now = static_cast<long long>(Clock::secondsSince1970(Clock::now()));
    book(event("new", now, 1, child));
    std::string text = slurp(NetTrailFiles::known());
    std::size_t agent = text.find("\"claude\"");
    ASSERT_NE(agent, std::string::npos);
    // The 8 characters are the word with its two quotation marks. The result is still good JSON,
    // so only the signature can give the edit away.
    text.replace(agent, 8, "\"codex\"");
    std::ofstream(NetTrailFiles::known(), std::ios::trunc) << text;

    // "reload" only gives the driver some input; the report comes from the check at the start.
    DriverRun next = book("reload\n");
    EXPECT_EQ(next.out, "{\"type\":\"tampered\"}\n");
    std::optional<KnownOwners> known = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    ASSERT_TRUE(known);
    // The edit touched only the main file, not its copy, and the agent is "claude" again after the
    // run.
    EXPECT_EQ(known->owners.at("EXAMPLE-NET").agent, "claude");
    // The file was put right by the run before, so the edit is reported once and not at every
    // start.
    EXPECT_EQ(book("reload\n").out, "");
}

TEST_F(TrailBookDriver, ADamagedOrHugeDayIsSetAsideAndANewOneBegins) {
    pid_t outside = orphan();
    // Both rounds use the same folder, so the file set aside in the first is still there in the
    // second: 1, then 2.
    for (bool huge : {false, true}) {
        fs::create_directories(NetTrailFiles::days());
        if (huge) {
            std::ofstream(dayFile("2026-12-16"), std::ios::trunc) << "{}";
            // Growing the file gives it 100 MiB in size without writing that much data. It stands
            // for a day too large to be read.
            fs::resize_file(dayFile("2026-12-16"), 100ull << 20);
        } else {
            std::ofstream(dayFile("2026-12-16"), std::ios::trunc) << "{\"date\":";
        }
        DriverRun r = book(event("new", beforeMidnight, 1, outside));
        EXPECT_EQ(r.status, 0);
        ASSERT_TRUE(day("2026-12-16"));
        EXPECT_EQ(day("2026-12-16")->other.connections, 1) << huge;
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(NetTrailFiles::days()))
            aside += entry.path().filename().string().starts_with("2026-12-16.json.bad-");
        EXPECT_EQ(aside, huge ? 2 : 1);
    }
}

TEST_F(TrailBookDriver, WritesMakeFilesPrivateAndDeleteAllSparesLinkedFolders) {
    pid_t outside = orphan();
    fs::create_directories(NetTrailFiles::days());
    std::ofstream(dayFile("2026-12-16")) << "{}";
    ::chmod(NetTrailFiles::directory().c_str(), 0755);
    ::chmod(dayFile("2026-12-16").c_str(), 0644);
    // The folder and the file were opened to other users above, so the modes checked below can
    // only come from the driver.
    book(event("new", beforeMidnight, 1, outside));
    struct stat st {};
    ::stat(NetTrailFiles::directory().c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ::stat(dayFile("2026-12-16").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    fs::create_directories(folder_ / "spared");
    std::ofstream(folder_ / "spared" / "keep") << "x";
    // The link lies inside the folder to be deleted but leads out of it. Deleting must remove the
    // link itself and not follow it to "keep".
    fs::create_directory_symlink(folder_ / "spared", NetTrailFiles::directory() / "linked");
    EXPECT_EQ(run({"delete-all"}, "").status, 0);
    EXPECT_FALSE(fs::exists(NetTrailFiles::directory()));
    EXPECT_TRUE(fs::exists(folder_ / "spared" / "keep"));
}

TEST_F(TrailBookDriver, ASelfTestWhoseFlowsAreAllSeenPassesAndKeepsThemOutOfTheTrail) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    // This process runs outside the driver's namespaces. That does no harm, as unshare -rn makes
    // no pid namespace and the pid means the same to both.
    pid_t outside = orphan();
    const long long now = nowSeconds();
    Live live = startLive(bookArguments({"--learning-hours", "0"}));
    // The flows can be written only after the child is found, since they carry its pid and its
    // ports.
    SelfTestChild child = selfTestOf(live);
    ASSERT_NE(child.pid, 0);
    live.write(childFlows(child, now) + event("new", now, 1, outside));
    DriverRun r = finish(live);
    EXPECT_EQ(r.status, 0) << r.err;

    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    NetTrailHealth health = healthLine(r.out, 0);
    EXPECT_EQ(health.selfTestOK, true);
    EXPECT_TRUE(health.lastSelfTest);
    EXPECT_EQ(health.collector, NetTrailHealth::State::ok);
    EXPECT_EQ(health.attribution, NetTrailHealth::State::ok);  // follows the collector while few were asked
    EXPECT_EQ(health.detail, std::vector<std::string>{});
    EXPECT_FALSE(health.macBuild.empty());
    EXPECT_EQ(NetTrailFiles::read<NetTrailHealth>(NetTrailFiles::health()), health);

    const std::string today = NetTrailFiles::dayString(Clock::fromSecondsSince1970(static_cast<double>(now)));
    ASSERT_TRUE(day(today));
    EXPECT_EQ(day(today)->other.connections, 1);  // the outside process's only
    EXPECT_TRUE(day(today)->sessions.empty());
}

TEST_F(TrailBookDriver, ASelfTestThatSeesNothingOfItsChildMakesTheCollectorUnavailableUntilOnePasses) {
    if (!ownNetwork()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    pid_t outside = orphan();
    const long long now = nowSeconds();
    Live live = startLive(bookArguments({"--learning-hours", "0"}));
    SelfTestChild first = selfTestOf(live);
    ASSERT_NE(first.pid, 0);
    // Its listener's address and port, but from another process: not the child's flow.
    live.write(event("new", now, 1, outside, ("127.0.0.1:" + first.ports[0]).c_str()));
    // The input is still open here, so the failure comes from the running self-test and not from
    // the end of the input.
    std::string out = outputLines(1);
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    NetTrailHealth failed = healthLine(out, 0);
    EXPECT_EQ(failed.collector, NetTrailHealth::State::unavailable);
    EXPECT_EQ(failed.selfTestOK, false);
    // The failures stand in the order of the probes, with IPv6 last and only if the child was
    // given a port for it.
    std::string expected = "self-test: TCP IPv4: not seen; UDP IPv4: not seen; TEST-NET: not seen";
    if (first.ports[1] != "0") expected += "; TCP IPv6: not seen";
    EXPECT_EQ(failed.detail, std::vector<std::string>{expected});

    SelfTestChild second = selfTestOf(live);
    ASSERT_NE(second.pid, 0);
    live.write(childFlows(second, now));
    DriverRun r = finish(live);
    EXPECT_EQ(r.status, 0) << r.err;
    // The second line belongs to the second self-test. It must clear both the state and the note
    // of the first.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    NetTrailHealth passed = healthLine(r.out, 1);
    EXPECT_EQ(passed.selfTestOK, true);
    EXPECT_EQ(passed.collector, NetTrailHealth::State::ok);
    EXPECT_EQ(passed.detail, std::vector<std::string>{});
}

TEST_F(TrailBookDriver, ASelfTestWhoseChildCannotStartDegradesTheCollectorAtOnce) {
    const std::string missing = (folder_ / "no-such-tavvan").string();
    // Two commands give two health lines, and the second shows whether the note was repeated.
    DriverRun r = book("selftest\nselftest\n", {"--selftest-program", missing});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    NetTrailHealth health = healthLine(r.out, 1);  // one note, not one per try
    EXPECT_EQ(health.collector, NetTrailHealth::State::degraded);
    EXPECT_EQ(health.detail, std::vector<std::string>{"self-test: " + missing + ": No such file or directory"});
    // No child ran, so there is neither a time nor a result. The collector is only degraded, as
    // nothing was found out about what it sees.
    EXPECT_FALSE(health.lastSelfTest);
    EXPECT_FALSE(health.selfTestOK);
}

}  // namespace

}  // namespace trailBookDriverTest
