/*
 * Writes ceiling decisions through logCeiling into temporary folders and compares the resulting
 * ceiling.log. The cases cover the line format, text that tries to break a line, the limit of 500
 * lines, and a folder that cannot be written.
 */
#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace ceilingLogTest {
namespace {

Date at(double secondsSince1970) { return Clock::fromSecondsSince1970(secondsSince1970); }

// Blank lines are kept, so leftovers would be noticed; a missing file gives no lines at all.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(Files::read(file).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CeilingLog, OneLinePerDecisionInTheLogsFormat) {
    TestFolder folder;
    const auto dir = folder / "store";  // made when missing
    // The fraction is cut off, not rounded: 45.75 is written as second 05, where rounding would
    // give 06.
    OverloadGuard::logCeiling(4242, "node", 8192, true, "", at(1767323045.75), dir);
    OverloadGuard::logCeiling(77, "cc (guest)", 4096, false, "helper not ready", at(1767323046), dir);
    EXPECT_EQ(Files::read(dir / "ceiling.log"),
              "2026-01-02T03:04:05Z pid 4242 node 8192 MB set\n"
              "2026-01-02T03:04:06Z pid 77 cc (guest) 4096 MB refused: helper not ready\n");
}

TEST(CeilingLog, ABreakInANameOrReasonCannotMakeALineOfItsOwn) {
    TestFolder folder;
    OverloadGuard::logCeiling(5, "evil\n2026-01-01T00:00:00Z pid 1 init 1 MB set", 1024, false, "no\r\nway",
                              at(1767323045), folder.path());
    // Each break character becomes one space, so "\r\n" leaves two between "no" and "way".
    EXPECT_EQ(linesOf(folder / "ceiling.log"),
              std::vector<std::string>{
                  "2026-01-02T03:04:05Z pid 5 evil 2026-01-01T00:00:00Z pid 1 init 1 MB set 1024 MB refused: no  way"});
}

TEST(CeilingLog, TheNewestFiveHundredLinesAreKept) {
    TestFolder folder;
    const auto file = folder / "ceiling.log";
    // An older file with blank lines and a line this reader cannot decode as UTF-8.
    std::string old = "\n\xff\xfe bytes\n\n";
    for (int i = 1; i < 499; ++i) old += "old " + std::to_string(i) + "\n";
    ASSERT_TRUE(Files::writeAtomically(file, old));

    OverloadGuard::logCeiling(500, "p", 1, true, "", at(0), folder.path());
    auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "\xff\xfe bytes");
    EXPECT_EQ(lines.back(), "1970-01-01T00:00:00Z pid 500 p 1 MB set");

    OverloadGuard::logCeiling(501, "p", 1, true, "", at(0), folder.path());  // the 501st drops the oldest
    lines = linesOf(file);
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "old 1");
    // The entry written before has moved up by one place, from index 499 to 498.
    EXPECT_EQ(lines[498], "1970-01-01T00:00:00Z pid 500 p 1 MB set");
    EXPECT_EQ(lines.back(), "1970-01-01T00:00:00Z pid 501 p 1 MB set");
    // Checked on the raw text, because linesOf gives the same result with or without a final line
    // break.
    EXPECT_EQ(Files::read(file)->back(), '\n');
}

TEST(CeilingLog, AnUnwritableLogLosesTheLineQuietly) {
    TestFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "plain", "x"));  // a file where the data folder should be
    EXPECT_NO_THROW(OverloadGuard::logCeiling(1, "p", 1, true, "", at(0), folder / "plain"));
}

}  // namespace

}  // namespace ceilingLogTest
