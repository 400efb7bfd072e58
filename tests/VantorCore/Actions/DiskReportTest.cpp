// The disk report over a fixture home folder.

#include "VantorCore/Actions/DiskReport.hpp"

#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include "FakeProgram.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace diskReportTest {

namespace {

// Measures known cache folders inside a temporary home and checks their order, sizes, notes and
// JSON. Some tests use the real du on folders filled with a blob of a given size, others a script
// that prints a chosen size or hangs. Entries come largest first, and one without a size goes last
// with a remark in its note.
void fill(const std::filesystem::path& folder, size_t bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "blob") << std::string(bytes, 'x');
}

TEST(DiskReport, ListsTheFoldersThatExistLargestFirstWithTheirNotes) {
    TestFolder home;
    fill(home / ".npm/_cacache", 100'000);
    fill(home / ".cache/pip", 400'000);  // inside .cache, which counts it as well
    fill(home / ".local/share/Trash", 900'000);
    fill(home / ".ollama/models", 20'000);
    // The largest folder of all, yet absent from the report, which covers a fixed set of places
    // and doesn't search the home folder.
    fill(home / "unrelated", 5'000'000);

    std::vector<DiskReport::Entry> report = DiskReport::measure(20, home.path(), duProgram);
    std::vector<std::pair<std::string, std::string>> listed;
    // Sizes are left out of this comparison because the space taken depends on the file system.
    for (const DiskReport::Entry& e : report) listed.emplace_back(e.path, e.note);
    const std::string h = home.path().string();
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {h + "/.local/share/Trash", "Trash; emptying it is the owner's decision"},
                          {h + "/.cache", "app caches; mostly regenerated"},
                          {h + "/.cache/pip", "pip cache; `pip cache purge`"},
                          {h + "/.npm/_cacache", "npm cache; `npm cache clean --force`"},
                          {h + "/.ollama/models", "Ollama models; `ollama rm <model>`"},
                      }));
    for (const DiskReport::Entry& e : report) {
        ASSERT_TRUE(e.bytes) << e.path;
        // du counts in KiB while an entry holds bytes, hence the factor of 1024.
        EXPECT_EQ(*e.bytes, *folderSizeWithDu(e.path, 20) * 1024) << e.path;
    }
}

TEST(DiskReport, EqualSizesKeepTableOrderAndLateFoldersAreMarked) {
    TestFolder home;
    // The script lives outside the home folder, so it can't become part of what is measured.
    TestFolder tools;
    // Made in a different order from the expected report, so equal sizes can't pass by following
    // creation order. Making .cache/huggingface also makes .cache, which is an entry of its own.
    for (const char* folder : {".ollama/models", ".cache/huggingface", ".npm/_cacache", ".cache/Homebrew", "Library/Caches"})
        std::filesystem::create_directories(home / folder);
    // Every folder measures 8 KiB, except that the npm cache never finishes.
    std::string du = fakeProgram(tools.path(), "du",
                                 "case \"$3\" in *_cacache) exec sleep 60;; esac; printf '8\\t%s\\n' \"$3\"");
    // The one-second limit is what ends the hanging npm measurement.
    std::vector<DiskReport::Entry> report = DiskReport::measure(1.0, home.path(), du);
    const std::string h = home.path().string();
    ASSERT_EQ(report.size(), 5u);
    // 8 KiB printed by the script becomes 8 * 1024 = 8192 bytes.
    EXPECT_EQ(report[0], (DiskReport::Entry{h + "/.cache", 8192, "app caches; mostly regenerated"}));
    EXPECT_EQ(report[1].path, h + "/.cache/Homebrew");
    EXPECT_EQ(report[2].path, h + "/.cache/huggingface");
    EXPECT_EQ(report[3].path, h + "/.ollama/models");
    // The folder is kept and marked instead of dropped, so a reader still learns that it exists.
    EXPECT_EQ(report[4], (DiskReport::Entry{h + "/.npm/_cacache", std::nullopt,
                                            "npm cache; `npm cache clean --force` (size not measured in time)"}));
    // ~/Library/Caches is a Mac place; on Linux the caches are ~/.cache.
}

TEST(DiskReport, ASizeTooLargeToCountInBytesIsNotMeasured) {
    TestFolder home;
    TestFolder tools;
    std::filesystem::create_directories(home / ".cache");
    // This is the largest signed 64-bit value. It can be read as a count of KiB, but multiplying
    // it by 1024 would overflow.
    std::string du = fakeProgram(tools.path(), "du", "printf '9223372036854775807\\t%s\\n' \"$3\"");
    // An uncountable size ends up like a timeout, with no bytes and the same remark.
    EXPECT_EQ(DiskReport::measure(5, home.path(), du),
              (std::vector<DiskReport::Entry>{{(home / ".cache").string(), std::nullopt,
                                               "app caches; mostly regenerated (size not measured in time)"}}));
}

TEST(DiskReport, NothingPresentGivesAnEmptyReport) {
    TestFolder home;
    // Places that don't exist are left out, not listed with a size of zero.
    EXPECT_TRUE(DiskReport::measure(5, home.path(), duProgram).empty());
}

TEST(DiskReport, AnUnmeasuredEntryLeavesBytesOutOfItsJson) {
    // The key is missing altogether, not null, so whoever reads the JSON must treat bytes as
    // optional.
    EXPECT_EQ(Json::toJson(DiskReport::Entry{"/h/.cache", std::nullopt, "n"}, Json::Form::agent),
              R"({"note":"n","path":"/h/.cache"})");
    EXPECT_EQ(Json::toJson(DiskReport::Entry{"/h/.cache", 2048, "n"}, Json::Form::agent),
              R"({"bytes":2048,"note":"n","path":"/h/.cache"})");
}

}  // namespace

}  // namespace diskReportTest
