/*
 * Runs the disk command with HOME set to a temporary folder, so the output depends only on the
 * caches each test creates there, and compares the whole text. The last test calls the size
 * formatter directly.
 */
#include "RunTavvan.hpp"
#include "TestFolder.hpp"
#include "tavvan/SizeText.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace diskCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;

TEST(DiskCommand, AnEmptyHomeSaysItHasNoCaches) {
    TestFolder home;
    const auto ran = runTavvan({"disk"}, {{"HOME", home.path().string()}});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "No developer caches found.\n");
    EXPECT_EQ(ran.err, "");
}

TEST(DiskCommand, OneLinePerCacheFolderLargestFirst) {
    TestFolder home;
    fs::create_directories(home / ".cache/pip");
    fs::create_directories(home / ".npm/_cacache");
    // Real blocks, 160 MiB and 3 MiB: sizes below a gigabyte are shown in megabytes.
    const std::string block(1 << 20, 'x');
    // The stream closes at the end of each round, so both files are complete before the program
    // measures them.
    for (const auto& [file, mebibytes] : {std::pair{home / ".npm/_cacache/blob", 160}, std::pair{home / ".cache/pip/blob", 3}}) {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < mebibytes; ++i) out << block;
    }
    const std::string base = home.path().string();
    // The 3 MiB file counts twice, once for .cache and once for .cache/pip inside it. On that tie
    // the outer folder comes first.
    const std::string expected = "    160 MB  " + base + "/.npm/_cacache  — npm cache; `npm cache clean --force`\n"
                                 "    3.0 MB  " + base + "/.cache  — app caches; mostly regenerated\n"
                                 "    3.0 MB  " + base + "/.cache/pip  — pip cache; `pip cache purge`\n";
    // The --json argument changes nothing here: both calls must print the same text.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"disk"}, {"disk", "--json"}}) {
        const auto ran = runTavvan(arguments, {{"HOME", base}});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, expected) << arguments.back();
    }
}

TEST(SizeText, FixedWidthColumn) {
    const std::int64_t gib = 1073741824;
    struct Case {
        std::optional<std::int64_t> bytes;
        const char* text;
    };
    // Texts fill ten characters until the number needs more. An unknown size shows "?", zero shows
    // 0, and a single byte shows "< 0.1" so that it doesn't look empty. gib / 25 is 42949672
    // bytes, or 40.96 MiB, rounded to 41.
    const Case cases[] = {
        {std::nullopt, "      ? GB"},
        {0, "      0 MB"},
        {1, "  < 0.1 MB"},
        {gib / 25, "     41 MB"},
        {gib + gib / 2, "    1.5 GB"},
        {12345 * gib, "12345.0 GB"},
        {123456 * gib, "123456.0 GB"},  // wider than the column, never cut
    };
    for (const Case& c : cases) EXPECT_EQ(tavvan::fixedWidthSize(c.bytes), c.text);
}

}  // namespace

}  // namespace diskCommandTest
