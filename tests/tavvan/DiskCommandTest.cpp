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

TEST(DiskCommand, EmptyHomePrintsNothing) {
    TestFolder home;
    const auto ran = runTavvan({"disk"}, {{"HOME", home.path().string()}});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
}

TEST(DiskCommand, OneLinePerCacheFolderLargestFirst) {
    TestFolder home;
    fs::create_directories(home / ".cache/pip");
    fs::create_directories(home / ".npm/_cacache");
    {
        // 160 MiB of real blocks: 0.2 GB, shown with its first decimal.
        std::ofstream file(home / ".npm/_cacache/blob", std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 160; ++i) file << block;
    }
    const std::string base = home.path().string();
    const std::string expected = "    0.2 GB  " + base + "/.npm/_cacache  — npm cache; `npm cache clean --force`\n"
                                 "    0.0 GB  " + base + "/.cache  — app caches; mostly regenerated\n"
                                 "    0.0 GB  " + base + "/.cache/pip  — pip cache; `pip cache purge`\n";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"disk"}, {"disk", "--json"}}) {
        const auto ran = runTavvan(arguments, {{"HOME", base}});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, expected) << arguments.back();
    }
}

TEST(SizeText, FixedWidthGigabytes) {
    const std::int64_t gib = 1073741824;
    struct Case {
        std::optional<std::int64_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {std::nullopt, "      ? GB"},
        {0, "    0.0 GB"},
        {gib / 10, "    0.1 GB"},
        {gib / 25, "    0.0 GB"},
        {gib + gib / 2, "    1.5 GB"},
        {12345 * gib, "12345.0 GB"},
        {123456 * gib, "123456.0 GB"},  // wider than the column, never cut
    };
    for (const Case& c : cases) EXPECT_EQ(tavvan::fixedWidthSize(c.bytes), c.text);
}

}  // namespace

}  // namespace diskCommandTest
