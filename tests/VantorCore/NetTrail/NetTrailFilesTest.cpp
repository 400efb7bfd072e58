/*
 * Runs NetTrailFiles against real files: day names, pruning, listing, writing, reading and
 * deleting. The helpers set up files and read their modes, and Record is a tiny document for tests
 * that care about the writing and not the content. Tests about dates use the Berlin fixture,
 * because day names depend on the local zone. Several tests compare everything found in a folder,
 * so they need the data folder to be empty when they start.
 */
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include "Platform/Files.hpp"

#include "InBerlin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace netTrailFilesTest {

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would show its own mode and not its target's. The mask drops the file type
// and keeps the permission bits.
mode_t modeOf(const fs::path& p) {
    // Zeroed, so a path that cannot be read gives mode 0, which matches none of the modes expected
    // here.
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The stream is a temporary, so the text is written and the file closed before the next statement
// runs.
void touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The least that can be stored as JSON: fields() names the one key and its value. A value that is
// not a number makes the encoding fail, which one test needs.
struct Record {
    double value = 0;
    template <class Io, class Self> static void fields(Io& io, Self& self) { io("value", self.value); }
};

// Local midnight-based dates in Berlin, as the collector runs with the user's zone.
class NetTrailFilesInBerlin : public InBerlin {
protected:
    // mktime reads the fields in the zone of the process, so this gives the intended time only
    // while the Berlin zone is set.
    static Date local(int year, int month, int day, int hour, int minute) {
        std::tm t{};
        // tm counts years from 1900 and months from 0: March 2025 is year 125, month 2.
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        // Lets mktime work out summer time for the date. A fixed 0 would put the July date of the
        // pruning test an hour off.
        t.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&t));
    }
};

TEST_F(NetTrailFilesInBerlin, DayKeysAreLocalDates) {
    // 00:30 in Berlin in March is 23:30 UTC of the day before, so a key taken from UTC would say
    // 2025-03-04.
    EXPECT_EQ(NetTrailFiles::dayString(local(2025, 3, 5, 0, 30)), "2025-03-05");
    EXPECT_EQ(NetTrailFiles::dayString(local(2025, 12, 31, 23, 59)), "2025-12-31");
    // Years are padded to four digits, so that sorting keys as text also sorts them by date.
    EXPECT_EQ(NetTrailFiles::dayString(999, 1, 1), "0999-01-01");
    // 23:30 UTC is already the next day in Berlin.
    EXPECT_EQ(NetTrailFiles::dayString(Clock::fromSecondsSince1970(1'741'131'000)), "2025-03-05");
}

TEST_F(NetTrailFilesInBerlin, PruningKeepsTodayAndTheTwentyNineDaysBefore) {
    fs::path folder = NetTrailFiles::days();
    // 29 days before 2025-07-15 is 2025-06-16, the oldest day that stays; 2025-06-15 is the first
    // to go.
    for (const char* key : {"2025-06-14", "2025-06-15", "2025-06-16", "2025-07-15"})
        touch(NetTrailFiles::day(key, folder));
    // Copies set aside as bad follow the date in their name, with the same limit as the day files.
    touch(folder / "2025-06-15.json.bad-100");
    touch(folder / "2025-06-16.json.bad-100");
    // Temporary files go by their age and not by the date in their name: the fresh one may belong
    // to a write still under way, while the other is made two days old below.
    touch(folder / ".2025-07-15.json.1.tmp");
    touch(folder / ".2025-07-14.json.2.tmp");
    std::time_t twoDaysAgo = std::time(nullptr) - 2 * 86400;
    timespec times[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
    ::utimensat(AT_FDCWD, (folder / ".2025-07-14.json.2.tmp").c_str(), times, AT_SYMLINK_NOFOLLOW);

    NetTrailFiles::prune(local(2025, 7, 15, 10, 0), folder);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".2025-07-15.json.1.tmp", "2025-06-16.json", "2025-06-16.json.bad-100",
                                              "2025-07-15.json"}));
}

TEST(NetTrailFiles, ListsDayFilesNewestFirst) {
    fs::path folder = NetTrailFiles::days();
    for (const char* name : {"2025-03-05.json", "2025-03-04.json", "notes.json", "2025-3-5.json",
                             ".2025-03-05.json.123.tmp", "abcdefghij.json"})
        touch(folder / name);
    // The part before ".json" must be ten characters long but need not be digits, so "abcdefghij"
    // is listed while "notes" and "2025-3-5" are not. Descending text order puts letters before
    // digits.
    EXPECT_EQ(NetTrailFiles::dayList(folder), (std::vector<std::string>{"abcdefghij", "2025-03-05", "2025-03-04"}));
    EXPECT_TRUE(NetTrailFiles::dayList(folder / "missing").empty());
}

TEST(NetTrailFiles, WritesArePrivateAndFixModesThatWereWider) {
    fs::create_directories(NetTrailFiles::days());
    ::chmod(NetTrailFiles::directory().c_str(), 0755);
    ::chmod(NetTrailFiles::days().c_str(), 0755);
    fs::path file = NetTrailFiles::day("2026-12-17", NetTrailFiles::days());
    touch(file, "{}");
    ::chmod(file.c_str(), 0644);

    NetTrailDay day = NetTrailDay::opened("2026-12-17", Clock::fromSecondsSince1970(1'765'929'600));
    NetTrailFiles::write(day, file);
    // Both folders existed with 0755 and the file with 0644, so write() must tighten what it finds
    // as well as what it creates.
    EXPECT_EQ(modeOf(NetTrailFiles::directory()), 0700u);
    EXPECT_EQ(modeOf(NetTrailFiles::days()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(NetTrailFiles::loadDay("2026-12-17"), day);
    EXPECT_EQ(fs::directory_iterator(NetTrailFiles::days())->path(), file);  // no temporary left
}

TEST(NetTrailFiles, ALinkAtTheTemporaryNameIsNotFollowed) {
    fs::path outside = NetTrailFiles::directory().parent_path() / "outside.txt";
    touch(outside, "keep");
    fs::path file = NetTrailFiles::health();
    fs::create_directories(file.parent_path());
    // The temporary name holds the process id. As write() runs in this same process, the test can
    // put a link in its way beforehand.
    fs::path temp = file.parent_path() / (".health.json." + std::to_string(::getpid()) + ".tmp");
    fs::create_symlink(outside, temp);

    NetTrailFiles::write(Record{1}, file);
    // Had the write gone through the link, this text would now be the JSON that belongs in
    // health.json.
    EXPECT_EQ(*Files::read(outside), "keep");
    EXPECT_EQ(*Files::read(file), R"({"value":1.0})");
    EXPECT_FALSE(Files::exists(temp));
}

TEST(NetTrailFiles, AFailedEncodingLeavesTheFileAndNoTemporary) {
    fs::path file = NetTrailFiles::names();
    touch(file, "old");
    // JSON has no form for NaN, so the encoding fails. write() does not throw, and the old content
    // stays in place.
    NetTrailFiles::write(Record{std::nan("")}, file);
    EXPECT_EQ(*Files::read(file), "old");
    // The file itself is the one entry in the folder, so no temporary was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(NetTrailFiles, UnreadableFilesGiveNothingAndAreSetAsideBeforeARewrite) {
    fs::path file = NetTrailFiles::day("2026-12-17", NetTrailFiles::days());
    touch(file, R"({"date":"2026-12-17","sess)");
    EXPECT_FALSE(NetTrailFiles::loadDay("2026-12-17"));
    EXPECT_TRUE(Files::exists(file));  // a plain read leaves it

    // Four damaged versions in turn: the three newest copies stay.
    for (int i = 0; i < 4; ++i) {
        touch(file, "damaged " + std::to_string(i));
        // Unlike loadDay, this read comes before a rewrite, so it moves the unreadable file away
        // from its name; the coming write then cannot replace the only copy.
        EXPECT_FALSE(NetTrailFiles::readForChange<NetTrailDay>(file));
        EXPECT_FALSE(Files::exists(file));
    }
    // The four copies are made within moments of each other, yet they must get different names and
    // keep their order: "damaged 0", the oldest, is the one dropped.
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(file.parent_path())) kept.push_back(*Files::read(e.path()));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"damaged 1", "damaged 2", "damaged 3"}));

    // Larger than a document may be (sparse): set aside too.
    touch(file, "");
    fs::resize_file(file, 100ull << 20);
    EXPECT_FALSE(NetTrailFiles::readForChange<NetTrailDay>(file));
    EXPECT_FALSE(Files::exists(file));
    // Missing: nothing to set aside.
    EXPECT_FALSE(NetTrailFiles::readForChange<NetTrailDay>(file));
}

TEST(NetTrailFiles, DeleteAllRemovesLinksAsLinks) {
    // Lies beside the data folder and not in it, so deleting can reach keep.txt only by following
    // the link made below.
    fs::path spared = NetTrailFiles::directory().parent_path() / "spared";
    touch(spared / "keep.txt");
    touch(NetTrailFiles::health(), "{}");
    fs::create_symlink(spared, NetTrailFiles::directory() / "linked");
    NetTrailFiles::deleteAll();
    EXPECT_FALSE(Files::exists(NetTrailFiles::directory()));
    EXPECT_TRUE(Files::exists(spared / "keep.txt"));
}

}  // namespace

}  // namespace netTrailFilesTest
