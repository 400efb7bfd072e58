// `tavvan nettrail --replay`: a recording of flow events, a resolver log and a table of
// hashed names run through the built tool in a scratch home, Berlin's time zone.

#include "VantorCore/NetTrail/AsnTableSource.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/RawDeflate.hpp"
#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace netTrailReplayTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::Ran;
using tavvantest::runTavvan;

// 2026-12-16 23:59:30 in Berlin.
constexpr long long beforeMidnight = 1797461970;

// Builds one line of a recording. `rest` is pasted in right before the closing brace, so it has to
// begin with a comma and be JSON members itself.
std::string event(const std::string& kind, double t, int id, const std::string& rest = "") {
    std::ostringstream line;
    // With the default six digits 1797461970 would be written as 1.79746e+09, which reads back
    // 1970 seconds too early and would move the events away from midnight and from the DNS log.
    line.precision(15);
    line << "{\"ev\":\"" << kind << "\",\"t\":" << t << ",\"id\":" << id << rest << "}\n";
    return line.str();
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        std::istringstream rows("8.8.8.0\t8.8.8.255\t64500\tUS\tEXAMPLE-NET\n");
        std::ofstream(folder_ / "table.bin", std::ios::binary) << RawDeflate::deflate(AsnTableSource::image(rows, "2026-12-01"));
        std::ofstream(folder_ / "hashes.tsv") << "hash\tname\taddresses\nh1\tapi.example.com\t9.9.9.9,\n\nshort\n";
        fs::create_directory(folder_ / "home");
    }

    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is handed to the tool.
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name) << text;
        return folder_ / name;
    }

    // Every folder variable points below folder_/home, which lets a test list that one folder to
    // see what a run left behind. TZ decides where one day ends and the next begins.
    Ran replay(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "nettrail");
        const std::string home = (folder_ / "home").string();
        return runTavvan(arguments, {{"TZ", "Europe/Berlin"},
                                     {"HOME", home},
                                     {"TAVVAN_STORE_DIR", home + "/store"},
                                     {"XDG_DATA_HOME", home + "/data"},
                                     {"XDG_CONFIG_HOME", home + "/config"},
                                     {"XDG_CACHE_HOME", home + "/cache"},
                                     {"XDG_STATE_HOME", home + "/state"}});
    }

    // The table goes last, after the arguments of the case. A case that leaves it out, such as a
    // bare --replay, therefore really ends without a value.
    std::vector<std::string> withTable(std::vector<std::string> arguments) const {
        arguments.push_back("--asn");
        arguments.push_back((folder_ / "table.bin").string());
        return arguments;
    }

    TestFolder folder_;
};

TEST_F(Replay, UnusableArgumentsOrTableEndEarly) {
    const std::string usage =
        "usage: tavvan nettrail --replay EVENTS.jsonl [--dns DNSLOG] [--hashes HASHES.tsv] [--learning-hours H]\n";
    // This recording is usable, so in the last two cases only the table can be the reason for the
    // refusal. One names a table that does not exist, the other a file that exists but is no
    // table, and both get the same answer.
    const fs::path events = write("events.jsonl", event("new", beforeMidnight, 1));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    } cases[] = {
        {{"--replay"}, 2, usage},
        {withTable({"--replay", (folder_ / "missing.jsonl").string()}), 2, usage},
        {withTable({"--replay", folder_.path().string() + "/"}), 2, usage},
        {{"--replay", events.string(), "--asn", (folder_ / "missing.bin").string()}, 2, "owner table not found\n"},
        {{"--replay", events.string(), "--asn", (folder_ / "hashes.tsv").string()}, 2, "owner table not found\n"},
    };
    for (const Case& c : cases) {
        Ran ran = replay(c.arguments);
        EXPECT_EQ(ran.status, c.status) << c.arguments[1];
        EXPECT_EQ(ran.out, c.out) << c.arguments[1];
    }
}

TEST_F(Replay, ARecordingWithoutAUsableEventIsEmpty) {
    // The second text has a line that is no JSON, an event without time and id, an array, an
    // object without a kind and a byte that is not valid UTF-8. None of them may stop the run or
    // count as an event.
    for (const std::string& text : {std::string(), std::string("garbage\n{\"ev\":\"new\"}\n[1,2]\n{\"t\":5,\"id\":1}\n\xff\n")}) {
        Ran ran = replay(withTable({"--replay", write("events.jsonl", text).string()}));
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "empty recording\n");
    }
}

TEST_F(Replay, ReportsWhatTheCollectorWouldHaveBookedAndPushedAcrossMidnight) {
    const double t = beforeMidnight;
    const std::string ai = R"(,"processID":42,"remoteAddress":"8.8.8.8:443","ai":{"pid":40,"name":"claude","cwd":"/w/app"})";
    const std::string recording =
        event("new", t, 1, ai) +                                                  // named, alerted
        "not an event\n" +
        event("addr", t + 1, 99, R"(,"remoteAddress":"8.8.8.9:443")") +           // never opened: not counted
        event("new", t + 2, 2, R"(,"processID":43,"remoteAddress":"8.8.8.7:53")") +  // outside any session
        event("new", t + 9, 3, R"(,"processID":42,"ai":{"pid":40,"name":"claude"})") +
        event("addr", t + 10, 3, R"(,"remoteAddress":"8.8.8.8:443")") +          // asked 0.6 s after: unnamed
        event("gone", t + 40, 1, R"(,"rxBytes":100,"txBytes":5000)") +          // the next day
        event("gone", t + 41, 7, R"(,"provider":"UDP","remoteAddress":"0.0.0.0:0","ai":{"pid":40})");
    // The lookups are logged 0.4 s after connection 1 (23:59:30) and 0.6 s after connection 3 got
    // its address (23:59:40). Only the first is close enough to give a name, so these two times
    // hold the limit between them. The name is taken although hashes.tsv lists another address for
    // it.
    const std::string dns = "2026-12-16 23:59:30.400 Df mDNSResponder[1:2] START -- hostname: <x>, client pid: 42 "
                            "(curl), name hash: <dn:h1>, flags\n"
                            "2026-12-16 23:59:40.600 Df mDNSResponder[1:2] START -- hostname: <x>, client pid: 42 "
                            "(curl), name hash: <dn:h1>, flags\n";
    const fs::path out = folder_ / "home" / "last-day.json";
    // Taken before the run, to be compared with the mode afterwards.
    const fs::perms homeMode = fs::status(folder_ / "home").permissions();
    Ran ran = replay(withTable({"--replay", write("events.jsonl", recording).string(), "--dns",
                                write("dns.log", dns).string(), "--hashes", (folder_ / "hashes.tsv").string(),
                                "--learning-hours", "0", "--out", out.string()}));
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;

    std::optional<NetTrailDay> last = NetTrailFiles::read<NetTrailDay>(out);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->date, "2026-12-17");
    // The expected size is worked out from the day read back, in whole thousands of bytes: 1999
    // bytes would give 1. A change to the stored form thus needs no new number here.
    const std::size_t summaryKB = Json::toJson(*last, Json::Form::store)->size() / 1000;
    EXPECT_EQ(ran.out, "connections with an address: 3; days: 2; learning: 0.0 h\n"
                       "owners learned in the learning period: 0; known owners at the end: 1\n"
                       "pushes: 1; past the daily cap: 0\n"
                       "  12-16 23:59  claude  EXAMPLE-NET (api.example.com)\n"
                       "AI sessions: 1; AI connections: 2, with a name: 1\n"
                       "last day's summary file: " + std::to_string(summaryKB) + " KB\n");
    // Folders are listed as well as files, so even an empty store or cache folder made under home
    // would add an entry and fail the comparison.
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_ / "home"))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"last-day.json"}) << "the replay writes only --out";
    EXPECT_EQ(fs::status(folder_ / "home").permissions(), homeMode) << "the folder of --out keeps its mode";
}

// "x" falls back to 24 hours. The single connection then lies inside the learning period, so its
// owner is learned and not pushed, unlike in the test above with 0 hours.
TEST_F(Replay, ALearningPeriodThatIsNoNumberIsADay) {
    const std::string ai = R"(,"remoteAddress":"8.8.8.8:443","ai":{"pid":40,"name":"claude"})";
    Ran ran = replay(withTable({"--replay", write("events.jsonl", event("new", beforeMidnight, 1, ai)).string(),
                                "--learning-hours", "x"}));
    ASSERT_EQ(ran.status, 0);
    EXPECT_TRUE(ran.out.starts_with("connections with an address: 1; days: 1; learning: 24.0 h\n"
                                    "owners learned in the learning period: 1; known owners at the end: 1\n"
                                    "pushes: 0;"))
        << ran.out;
}

}  // namespace
}  // namespace netTrailReplayTest
