// A scan of the startup volume: the entry for the used space that no walked folder holds.

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"

#include "OwnMountNamespace.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>

namespace diskScanTest {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t GiB = 1'073'741'824, MiB = 1'048'576;

// The startup volume's scan, with /opt set apart on a file system of its own so only the
// home is walked, and a week-old snapshot of that volume as the history left it before.
// Writes the root's parts ("part<TAB>path<TAB>name<TAB>kind") and what grew
// ("grew<TAB>path") to `out`.
int scanStartupVolume(const fs::path& home, const fs::path& store, const DiskHistory::Snapshot& before,
                      const fs::path& out) {
    if (fs::exists("/opt") && ::mount("tmpfs", "/opt", "tmpfs", 0, "size=1m") != 0) return 3;
    ::setenv("TAVVAN_STORE_DIR", store.c_str(), 1);
    writeJSON(std::vector<DiskHistory::Snapshot>{before}, DiskHistory::snapshotFile("/", store));
    const DiskUsage::Volume volume{"/", "Fixture", 100 * GiB, 40 * GiB, 0, true, true, "ext4"};
    const DiskUsage::Report report = DiskUsage::scan(std::nullopt, volume, DiskUsage::Access{}, 120,
                                                     std::make_shared<DiskUsage::Progress>(), home.string());
    std::ofstream lines(out);
    for (const DiskUsage::Node& part : report.root.children) {
        lines << "part\t" << part.path << "\t" << part.name << "\t" << DiskUsage::kind(part.path, home.string()).what
              << "\n";
    }
    for (const DiskUsage::Change& c : report.recent) lines << "grew\t" << c.path << "\n";
    return lines ? 0 : 4;
}

std::vector<std::vector<std::string>> fieldsOf(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        rows.push_back(std::move(fields));
    }
    return rows;
}

}  // namespace

// The system part names a folder that is there (the root folder, whose space it is),
// never one of another system's, and stays apart from the volume's own root. A snapshot
// written before it had that path still counts as its earlier size: it did not grow.
TEST(DiskScan, TheSystemPartNamesTheRootFolderAndKeepsItsHistory) {
    TestFolder folder;
    const fs::path home = fs::canonical(folder.path()) / "home";
    fs::create_directories(home / "work");
    std::ofstream(home / "work/data") << std::string(2 * MiB, 'x');
    const std::int64_t used = 60 * GiB;
    DiskHistory::Snapshot before{Clock::now() - std::chrono::hours(24 * 7), "-", {{"/System", used - 2 * MiB}}};
    const fs::path out = folder / "scan.txt";
    std::string refusal;
    const int status = runInOwnMountNamespace(
        [&] { return scanStartupVolume(home, folder / "store", before, out); }, refusal);
    if (status == noMountNamespace) GTEST_SKIP() << refusal;
    ASSERT_EQ(status, 0);

    std::vector<std::string> system;
    std::vector<std::string> grew;
    for (const std::vector<std::string>& row : fieldsOf(out)) {
        if (row.size() == 4 && row[0] == "part" && row[2] == "System and not counted") system = row;
        if (row.size() == 2 && row[0] == "grew") grew.push_back(row[1]);
    }
    ASSERT_FALSE(system.empty());
    EXPECT_NE(system[1], "/");
    std::error_code error;
    EXPECT_EQ(fs::canonical(system[1], error), fs::path("/")) << system[1];
    EXPECT_EQ(system[3], "System files, swap, other users and the folders not counted");
    EXPECT_EQ(grew, std::vector<std::string>{}) << "nothing grew by 500 MiB";
}

}  // namespace diskScanTest
