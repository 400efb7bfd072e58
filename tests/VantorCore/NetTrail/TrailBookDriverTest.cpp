// The trail driver's day book from outside: flow events and commands on standard input, a
// scratch data directory, owner tables made by the driver, an agent stand-in that is a copy
// of sh named "claude".

#include "Platform/Crypto.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace trailBookDriverTest {

namespace {

namespace fs = std::filesystem;

// 2026-12-16 23:59:30 in Berlin.
constexpr long long beforeMidnight = 1797461970;
const std::string keyHex(64, 'a');

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct DriverRun {
    int status = -1;
    std::string out;
    std::string err;
};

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
        for (pid_t pid : started_) ::kill(pid, SIGKILL);
        ::unsetenv("TZ");
        ::tzset();
    }

    fs::path table() const { return folder_ / "table.bin"; }
    fs::path dayFile(const std::string& key) const { return NetTrailFiles::day(key, NetTrailFiles::days()); }

    DriverRun run(const std::vector<std::string>& args, const std::string& input) {
        std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "trail-driver").string();
        std::ofstream(folder_ / "in", std::ios::trunc) << input;
        std::string command = "'" + driver + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " < '" + (folder_ / "in").string() + "' > '" + (folder_ / "out").string() + "' 2> '" +
                   (folder_ / "err").string() + "'";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(folder_ / "out"), slurp(folder_ / "err")};
    }

    DriverRun book(const std::string& input, std::vector<std::string> extra = {"--learning-hours", "0"}) {
        std::vector<std::string> args{"book", "--asn", table().string(), "--key-file", (folder_ / "key").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args, input);
    }

    // A copy of sh named "claude", working in `project`, with a sleep under it; neither
    // has this test above it. The sleep's pid.
    pid_t agentChild() {
        fs::create_directories(folder_ / "project");
        fs::copy_file("/bin/sh", folder_ / "claude", fs::copy_options::overwrite_existing);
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

    pid_t waitForPid(const char* file, const char* parentFile) {
        for (int i = 0; i < 200; ++i) {
            std::string text = slurp(folder_ / file);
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
    const std::string session = "claude-" + std::to_string(agent) + "-" + std::to_string(agentReading->startTicks);

    DriverRun first = book(event("new", now, 1, child) + event("gone", now, 1, child));
    EXPECT_EQ(first.status, 0) << first.err;
    std::string date = Json::toJson(Clock::fromSecondsSince1970(static_cast<double>(now)), Json::Form::store).value();
    EXPECT_EQ(first.out, R"({"alert":{"agent":"claude","asn":64500,"date":)" + date +
                             R"(,"owner":"EXAMPLE-NET","session":")" + session + R"("},"type":"alert"})" + "\n");

    std::string today = NetTrailFiles::dayString(Clock::fromSecondsSince1970(static_cast<double>(now)));
    std::optional<NetTrailDay> d = day(today);
    ASSERT_TRUE(d);
    const NetTrailSessionDay& s = d->sessions.at(session);
    EXPECT_EQ(s.session.folder, (folder_ / "project").string());
    EXPECT_EQ(s.entries.at("o:EXAMPLE-NET").newOwner, true);
    EXPECT_EQ(slurp(NetTrailFiles::known()), slurp(NetTrailFiles::knownCopy()));
    std::optional<KnownOwners> known = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->valid(std::string(32, '\xaa')));

    DriverRun again = book(event("new", now, 2, child));
    EXPECT_EQ(again.out, "");
    pid_t outside = orphan();
    book(event("new", now, 3, outside));
    ASSERT_TRUE(day(today));
    EXPECT_EQ(day(today)->other.connections, 1);
}

TEST_F(TrailBookDriver, WhileLearningOrWithoutATableNothingIsAlerted) {
    pid_t child = agentChild();
    const long long now = static_cast<long long>(Clock::secondsSince1970(Clock::now()));
    const std::string today = NetTrailFiles::dayString(Clock::fromSecondsSince1970(static_cast<double>(now)));
    DriverRun learning = book(event("new", now, 1, child), {});
    EXPECT_EQ(learning.out, "");
    EXPECT_EQ(day(today)->learned, std::vector<std::string>{"EXAMPLE-NET"});

    NetTrailFiles::deleteAll();
    DriverRun noTable = run({"book", "--learning-hours", "0"}, event("new", now, 1, child));
    EXPECT_EQ(noTable.status, 0);
    EXPECT_EQ(noTable.out, "");
    EXPECT_EQ(noTable.err, "owner table missing\n");
    ASSERT_TRUE(day(today));
    ASSERT_EQ(day(today)->sessions.size(), 1u);
    EXPECT_TRUE(day(today)->sessions.begin()->second.entries.count("a:unknown"));
}

TEST_F(TrailBookDriver, EventsAcrossMidnightMakeTwoDaysAndALateEventContinuesItsDay) {
    pid_t outside = orphan();
    DriverRun r = book(event("new", beforeMidnight, 1, outside) + event("new", beforeMidnight + 60, 2, outside) +
                 event("new", beforeMidnight + 20, 3, outside));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(day("2026-12-16") && day("2026-12-17"));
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
    text.replace(agent, 8, "\"codex\"");
    std::ofstream(NetTrailFiles::known(), std::ios::trunc) << text;

    DriverRun next = book("reload\n");
    EXPECT_EQ(next.out, "{\"type\":\"tampered\"}\n");
    std::optional<KnownOwners> known = NetTrailFiles::read<KnownOwners>(NetTrailFiles::known());
    ASSERT_TRUE(known);
    EXPECT_EQ(known->owners.at("EXAMPLE-NET").agent, "claude");
    EXPECT_EQ(book("reload\n").out, "");
}

TEST_F(TrailBookDriver, ADamagedOrHugeDayIsSetAsideAndANewOneBegins) {
    pid_t outside = orphan();
    for (bool huge : {false, true}) {
        fs::create_directories(NetTrailFiles::days());
        if (huge) {
            std::ofstream(dayFile("2026-12-16"), std::ios::trunc) << "{}";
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
    book(event("new", beforeMidnight, 1, outside));
    struct stat st {};
    ::stat(NetTrailFiles::directory().c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ::stat(dayFile("2026-12-16").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    fs::create_directories(folder_ / "spared");
    std::ofstream(folder_ / "spared" / "keep") << "x";
    fs::create_directory_symlink(folder_ / "spared", NetTrailFiles::directory() / "linked");
    EXPECT_EQ(run({"delete-all"}, "").status, 0);
    EXPECT_FALSE(fs::exists(NetTrailFiles::directory()));
    EXPECT_TRUE(fs::exists(folder_ / "spared" / "keep"));
}

}  // namespace

}  // namespace trailBookDriverTest
