#include "TestFolder.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace codexScanTest {
namespace {

namespace fs = std::filesystem;
using Kind = AIQuota::Window::Kind;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// A log line with rate limits: `used` percent of a five-hour window, stamped `stamp`
// (seconds since 1970) or without a stamp.
std::string limits(int used, std::optional<long long> stamp = std::nullopt) {
    std::string line = "{";
    if (stamp) {
        const std::string iso = IsoDate::format(at(static_cast<double>(*stamp)));
        line += "\"timestamp\":\"" + iso + "\",";
    }
    return line + R"("payload":{"rate_limits":{"primary":{"used_percent":)" + std::to_string(used) +
           R"(,"window_minutes":300}}}})";
}

void log(const fs::path& file, const std::string& content, double modified) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    const timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

int remainingOf(const std::optional<AIQuotaReader::CodexFound>& found) {
    return found && !found->windows.empty() ? found->windows.front().remaining : -1;
}

TEST(CodexScan, OnlyTheThreeNewestDaysAndNoHiddenOrForeignFiles) {
    TestFolder sessions;
    log(sessions / "2025/12/31/a.jsonl", limits(1) + "\n", 1000);
    log(sessions / "2026/01/01/a.JSONL", limits(2) + "\n", 2000);
    log(sessions / "2026/01/01/.hidden.jsonl", limits(3) + "\n", 2000);
    log(sessions / "2026/01/02/a.txt", limits(4) + "\n", 3000);
    log(sessions / "2026/01/03/a.jsonl", "{\"no\":\"limits\"}\n", 4000);
    log(sessions / ".2027/01/01/a.jsonl", limits(5) + "\n", 5000);
    EXPECT_EQ(AIQuotaReader::codexReading(sessions.path()), std::nullopt);

    log(sessions / "2026/01/01/b.jsonl", limits(30) + "\n", 2500);
    const auto found = AIQuotaReader::codexReading(sessions.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->windows, (std::vector<AIQuota::Window>{AIQuota::Window(Kind::fiveHour, std::nullopt, 70)}));
    EXPECT_EQ(found->at, at(2500));  // no stamp of its own: the file's modification time

    EXPECT_EQ(AIQuotaReader::listFolder(sessions.path()),
              (std::vector<fs::path>{sessions / "2026", sessions / "2025"}));
}

TEST(CodexScan, TheNewestReadingWinsAndOlderFilesAreNotOpened) {
    TestFolder sessions;
    // The newest day has a reading: an older day is not looked at, even with a later stamp.
    log(sessions / "2026/01/03/a.jsonl", limits(10, 3000) + "\n", 3500);
    log(sessions / "2026/01/02/a.jsonl", limits(20, 9000) + "\n", 9000);
    EXPECT_EQ(remainingOf(AIQuotaReader::codexReading(sessions.path())), 90);

    // Of two opened files the later stamp wins, though its file is older.
    log(sessions / "2026/01/03/b.jsonl", limits(30, 1000) + "\n", 5000);
    log(sessions / "2026/01/03/c.jsonl", limits(40, 6000) + "\n", 4000);
    EXPECT_EQ(remainingOf(AIQuotaReader::codexReading(sessions.path())), 60);

    // A file modified no later than the reading found is not opened.
    log(sessions / "2026/01/03/d.jsonl", limits(50, 99999) + "\n", 3000);
    EXPECT_EQ(remainingOf(AIQuotaReader::codexReading(sessions.path())), 60);
}

TEST(CodexScan, AtMostTwelveFilesAndTheLastHalfMebibyteOfEach) {
    TestFolder sessions;
    for (int index = 0; index < 13; ++index)
        log(sessions / "2026/01/03" / ("f" + std::to_string(index) + ".jsonl"), "{}\n", 1000 + index);
    log(sessions / "2026/01/02/a.jsonl", limits(10) + "\n", 500);
    EXPECT_EQ(AIQuotaReader::codexReading(sessions.path()), std::nullopt);
    // Twelve files examined leave none for the older day; eleven leave one.
    fs::remove(sessions / "2026/01/03/f0.jsonl");
    EXPECT_EQ(AIQuotaReader::codexReading(sessions.path()), std::nullopt);
    fs::remove(sessions / "2026/01/03/f1.jsonl");
    EXPECT_EQ(remainingOf(AIQuotaReader::codexReading(sessions.path())), 90);

    TestFolder big;
    const std::string line = limits(25) + "\n";
    log(big / "2026/01/03/a.jsonl", line + std::string(524288 - line.size(), '\n'), 1000);
    EXPECT_EQ(remainingOf(AIQuotaReader::codexReading(big.path())), 75);
    log(big / "2026/01/03/a.jsonl", line + std::string(600000 - line.size(), '\n'), 1000);
    EXPECT_EQ(AIQuotaReader::codexReading(big.path()), std::nullopt);
}

TEST(CodexScan, NothingToScan) {
    TestFolder folder;
    EXPECT_EQ(AIQuotaReader::codexReading(folder / "missing"), std::nullopt);
    EXPECT_EQ(AIQuotaReader::codexReading(folder.path()), std::nullopt);
    std::ofstream(folder / "plain") << "x";
    EXPECT_EQ(AIQuotaReader::codexReading(folder / "plain"), std::nullopt);
}

}  // namespace
}  // namespace codexScanTest
