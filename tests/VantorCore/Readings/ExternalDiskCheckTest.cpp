// The extras watcher's disk check on a fixture /sys with two USB disks, a stand-in smartctl
// and tmutil, on an injected clock, down to what status.json holds.

#include "Platform/ProgramPath.hpp"
#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/Readings/ExternalDisks.hpp"
#include "VantorCore/Readings/ExtrasWatcher.hpp"
#include "VantorCore/Readings/TimeMachineStatus.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include "SmartctlFake.hpp"
#include "TestFolder.hpp"
#include "UsbDiskFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <memory>

namespace externalDiskCheckTest {
namespace {

using Table = std::vector<std::pair<int, std::uint64_t>>;

Date when(double s) { return Clock::fromSecondsSince1970(1'700'000'000 + s); }

struct Rig {
    TestFolder folder;
    UsbDiskFixture sys{folder / "sys"};
    SmartctlFake smartctl{folder / "bin"};
    std::filesystem::path tmutil = folder / "bin/tmutil";
    int tmutilCalls = 0;
    std::uint64_t moved = 2000;
    double deadline = 20;
    std::shared_ptr<ExternalDisks> disks;
    std::unique_ptr<ExtrasWatcher> watcher;

    Rig() {
        smartctl.write();
        backup("Running = 0;");
        sys.addUsb("sdb");
        UsbDiskFixture::Usb seagate;
        seagate.vendor = "Seagate";
        seagate.model = "Expansion";
        seagate.serial = "0000";
        seagate.devpath = "2";
        sys.addUsb("sdc", seagate);
        disks = std::make_shared<ExternalDisks>(sys.sys, [this](const std::string& disk) {
            return SmartctlAnswers::run(smartctl.program().string(), disk, deadline);
        });
        ExtrasWatcher::Readers readers;
        readers.disks.scan = [d = disks](Date now, const ExternalDisks::ShouldRead& gate) { return d->scan(now, gate); };
        readers.disks.backupRunning = [this] {
            ++tmutilCalls;
            return TimeMachineStatus::running(ProgramPath::find("tmutil", (folder / "bin").c_str()));
        };
        readers.disks.withoutSMART = [d = disks](const std::set<std::string>& except) { return d->withoutSMART(except); };
        watcher = std::make_unique<ExtrasWatcher>(readers);
    }

    void backup(const std::string& line) const {
        std::ofstream(tmutil) << "#!/bin/sh\necho '{'\necho '    " << line << "'\necho '}'\n";
        std::filesystem::permissions(tmutil, std::filesystem::perms(0755));
    }
    // Both disks move data.
    void busy() {
        moved += 100;
        sys.setActivity("sdb", moved, 1);
        sys.setActivity("sdc", moved, 1);
    }
    // A gathering at `at` seconds of wall time and `uptime` seconds of uptime.
    void check(double at, std::optional<double> uptime = std::nullopt) {
        watcher->gather(ExtrasWatcher::Conditions{}, 5000 + uptime.value_or(at), when(at));
    }
    MonitorExtras extras() const { return watcher->extras(); }
    // What another process reads back from status.json.
    MonitorExtras stored() const {
        VantorSnapshot snapshot;
        snapshot.extras = extras();
        const auto file = folder / "status.json";
        VantorStore::saveStatus(snapshot, file);
        std::optional<VantorSnapshot> back = VantorStore::cachedStatus(1e12, file, when(0));
        EXPECT_TRUE(back && back->extras);
        return back && back->extras ? *back->extras : MonitorExtras{};
    }
};

TEST(ExternalDiskCheck, WaitingThenReadWhenBusyAndDueWithBaselinesAndVerdictsInStatus) {
    Rig rig;
    rig.smartctl.answer("sdb", SmartctlFake::json(0, true, Table{{5, 5}, {197, 0}, {198, 0}, {199, 1}, {194, 0x1E}}));
    rig.smartctl.answer("sdc", SmartctlFake::json(1, std::nullopt, std::nullopt), 1);  // a bridge without SMART

    rig.check(0);  // seen for the first time: not busy
    EXPECT_EQ(rig.extras().hddsWaiting, (std::vector<std::string>{"WD Elements 25A2", "Seagate Expansion"}));
    EXPECT_EQ(rig.extras().hdds, std::vector<HDDHealth>{});
    EXPECT_EQ(rig.extras().noSMART, std::vector<std::string>{});
    EXPECT_TRUE(rig.smartctl.calls().empty());

    rig.busy();
    rig.check(59);  // the disk check runs at most every 60 s
    EXPECT_TRUE(rig.smartctl.calls().empty());
    rig.check(60);
    EXPECT_EQ(rig.smartctl.calls().size(), 2u);
    EXPECT_EQ(rig.tmutilCalls, 1);  // asked once for both disks
    MonitorExtras first = rig.stored();
    ASSERT_TRUE(first.hdds && first.hdds->size() == 1);
    const HDDHealth& sdb = first.hdds->front();
    EXPECT_EQ(sdb.id, "575834314134");
    EXPECT_EQ(sdb.name, "WD Elements 25A2");
    EXPECT_EQ(sdb.reallocated, 5u);
    EXPECT_EQ(sdb.celsius, 30);
    EXPECT_EQ(sdb.date, when(60));
    EXPECT_FALSE(sdb.reallocatedBefore);
    EXPECT_EQ(first.hddsWaiting, std::vector<std::string>{});
    EXPECT_EQ(first.noSMART, std::vector<std::string>{"Seagate Expansion"});
    EXPECT_EQ(DiskVerdict::all(first).front().level, DiskLevel::watch);

    rig.smartctl.answer("sdb", SmartctlFake::json(0, true, Table{{5, 7}, {197, 0}, {198, 0}, {199, 1}}));
    rig.busy();
    rig.check(60 + 3599);  // busy, but tried 3599 s ago
    EXPECT_EQ(rig.smartctl.calls().size(), 2u);
    rig.busy();
    rig.check(60 + 3600, 60 + 3599 + 60);  // the wall clock moved 1 s, the uptime a minute
    EXPECT_EQ(rig.smartctl.calls().size(), 3u);  // the disk without SMART is not asked again
    MonitorExtras second = rig.stored();
    ASSERT_TRUE(second.hdds && second.hdds->size() == 1);
    EXPECT_EQ(second.hdds->front().reallocated, 7u);
    EXPECT_EQ(second.hdds->front().reallocatedBefore, 5u);
    EXPECT_TRUE(second.hdds->front().failing());
    EXPECT_EQ(DiskVerdict::all(second).front().level, DiskLevel::fail);

    rig.check(60 + 7200);  // idle and due: no read, the reading stays
    EXPECT_EQ(rig.smartctl.calls().size(), 3u);
    EXPECT_EQ(rig.stored().hdds, second.hdds);
    rig.busy();
    rig.check(60 + 7260);
    MonitorExtras third = rig.stored();
    ASSERT_TRUE(third.hdds && third.hdds->size() == 1);
    EXPECT_EQ(third.hdds->front().reallocatedBefore, 7u);
    EXPECT_TRUE(third.hdds->front().warning());
    EXPECT_EQ(DiskVerdict::all(third).front().level, DiskLevel::watch);

    // Store form on disk: the optional counters that are absent are not written.
    std::ifstream in(rig.folder / "status.json");
    const nlohmann::json doc = nlohmann::json::parse(in);
    const nlohmann::json& hdd = doc["extras"]["hdds"][0];
    EXPECT_EQ(hdd["reallocatedBefore"], 7);
    EXPECT_FALSE(hdd.contains("powerOnHours"));
    EXPECT_EQ(hdd["date"], "2023-11-15T00:15:20Z");
}

TEST(ExternalDiskCheck, ARunningOrUnknownBackupReadsAndMarksNothing) {
    for (const char* line : {"Running = 1;", "BackupPhase = Copying;"}) {
        Rig rig;
        rig.backup(line);
        rig.smartctl.answer("sdb", SmartctlFake::json(0, true, Table{{5, 0}, {197, 0}, {198, 0}}));
        rig.smartctl.answer("sdc", SmartctlFake::json(0, true, Table{{5, 0}, {197, 0}, {198, 0}}));
        rig.check(0);
        rig.busy();
        rig.check(60);
        EXPECT_EQ(rig.tmutilCalls, 1) << line;
        EXPECT_TRUE(rig.smartctl.calls().empty()) << line;
        EXPECT_EQ(rig.extras().hddsWaiting->size(), 2u) << line;
        // Nothing was marked as tried: once the backup is over, the next check reads both.
        rig.backup("Running = 0;");
        rig.busy();
        rig.check(120);
        EXPECT_EQ(rig.smartctl.calls().size(), 2u) << line;
        EXPECT_EQ(rig.extras().hdds->size(), 2u) << line;
    }
}

TEST(ExternalDiskCheck, WithoutTmutilDisksAreStillRead) {
    Rig rig;
    std::filesystem::remove(rig.tmutil);
    rig.smartctl.answer("sdb", SmartctlFake::json(0, false, std::nullopt));  // a failed status alone
    rig.check(0);
    rig.busy();
    rig.check(60);
    MonitorExtras extras = rig.stored();
    ASSERT_EQ(extras.hdds->size(), 1u);
    EXPECT_EQ(extras.hdds->front().passed, false);
    EXPECT_FALSE(extras.hdds->front().reallocated);
    EXPECT_TRUE(extras.hdds->front().failing());
    // sdc answered nothing (no JSON): no reading, but it is not taken for a disk without SMART.
    EXPECT_EQ(extras.hddsWaiting, std::vector<std::string>{"Seagate Expansion"});
    EXPECT_EQ(extras.noSMART, std::vector<std::string>{});
}

TEST(ExternalDiskCheck, AHangingSmartctlIsKilledAndTheDiskWaits) {
    Rig rig;
    rig.deadline = 1;
    rig.smartctl.sleepFirst("sdb", 60);
    rig.smartctl.answer("sdb", SmartctlFake::json(0, true, Table{{5, 0}}));
    rig.check(0);
    rig.busy();
    const auto start = std::chrono::steady_clock::now();
    rig.check(60);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const int pid = rig.smartctl.pid("sdb");
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0);  // gone and reaped
    EXPECT_EQ(rig.extras().hddsWaiting->front(), "WD Elements 25A2");
    // The try counts: the next one waits an hour.
    rig.busy();
    rig.check(120);
    EXPECT_EQ(rig.smartctl.calls().size(), 2u);
}

TEST(ExternalDiskCheck, NoBlockFolderChangesNothing) {
    Rig rig;
    rig.check(0);
    rig.busy();
    std::filesystem::rename(rig.folder / "sys/block", rig.folder / "sys/gone");
    rig.check(60);
    EXPECT_EQ(rig.extras().hddsWaiting->size(), 2u);
}

}  // namespace
}  // namespace externalDiskCheckTest
