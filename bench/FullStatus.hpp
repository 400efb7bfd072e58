/*
 * Fills one snapshot in memory with fixed, computed values, then writes it out as store files
 * whenever they are needed with current times. The snapshot is made once with the fixture, and a
 * write changes nothing in it but its timestamp. The way in is an Entered, which points
 * TAVVAN_STORE_DIR at the fixture's folder and writes the files; a long run then calls keepFresh()
 * between its steps. The environment variable is the shared state that ties these together, as the
 * writing asks the store for its directory and is not told the folder.
 */
#pragma once
// A store folder whose files are those of a machine with everything a paired device's
// status reads: a status.json with 42 apps, 300 processes, 40 AI tasks and a full monitor
// (sensors, fans, battery and UPS, links, drives, external disks, device batteries,
// latency, public address), a queue of 20 tickets, and the internet guard's status and
// history. The status.json and the guard's status are written again while they could go
// stale; a benchmark enters the folder for its run and leaves it as it was.

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchtools {

// Owns a temporary folder and the snapshot written into it. Making one puts no store file on disk:
// that waits for the first Entered, because until then the environment still names another store.
class FullStatus {
public:
    // The sizes the loops below count to. They shape what a benchmark measures, so figures taken
    // with other sizes don't compare.
    static constexpr int apps = 42, processes = 300, aiTasks = 40, tickets = 20;

    FullStatus() {
        char pattern[] = "/tmp/tavvan-full-status-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        snapshot_ = busyMachine();
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    ~FullStatus() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would share the folder, and whichever of the two ended first would delete it under
    // the other.
    FullStatus(const FullStatus&) = delete;
    FullStatus& operator=(const FullStatus&) = delete;

    // While it lives, the store is this fixture's folder, with its files fresh.
    class Entered {
    public:
        // The earlier value is copied into a string before setenv, which may invalidate the
        // pointer getenv gave. The variable must be set before write(), which would otherwise
        // write into the store named until then. Changing the environment is not thread-safe, so
        // no other thread may be reading it at this moment.
        explicit Entered(FullStatus& fixture) : fixture_(fixture) {
            if (const char* before = std::getenv("TAVVAN_STORE_DIR")) before_ = before;
            ::setenv("TAVVAN_STORE_DIR", (fixture_.folder_ + "/store").c_str(), 1);
            fixture_.write();
        }
        // An unset variable and one set to an empty string are told apart by `before_`, so each
        // comes back as it was. Nested ones must end in reverse order, as each restores what it
        // found.
        ~Entered() {
            if (before_) ::setenv("TAVVAN_STORE_DIR", before_->c_str(), 1);
            else ::unsetenv("TAVVAN_STORE_DIR");
        }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        FullStatus& fixture_;
        std::optional<std::string> before_;
    };

    // Writes status.json and the guard's status again when they are 2 s old (well inside
    // the 10 s a status answer takes a stored snapshot for, and the guard's minute).
    void keepFresh() {
        // Call this while an Entered lives, since write() follows the environment. One call renews
        // the queue and the guard's history as well. At exactly 2 s nothing is written yet.
        if (Clock::secondsBetween(written_, Clock::now()) > 2) write();
    }

    const VantorSnapshot& snapshot() const { return snapshot_; }

private:
    // Leaves the snapshot's own timestamp to write(). The dates set here, on the external disks,
    // the latency samples and the public address, stay those of the fixture's making.
    static VantorSnapshot busyMachine() {
        VantorSnapshot s;
        SystemMetrics& m = s.metrics;
        // The CPU figures agree with each other: 0.52 user and 0.19 system make 0.71, which leaves
        // 16 x 0.29, about 4.6 cores free.
        m.cpu.usage = 0.71;
        m.cpu.user = 0.52;
        m.cpu.system = 0.19;
        m.cpu.logicalCores = 16;
        m.cpu.freeCores = 4.6;
        m.cpu.efficiencyCores = 4;
        m.cpu.cores = std::vector<double>(16, 0.7);
        m.cpu.loadAverage1m = 11.2;
        m.cpu.loadAverage5m = 9.8;
        m.cpu.loadAverage15m = 7.1;
        m.memory.totalBytes = 64ULL << 30;
        // Used memory is the sum of the next three: 30 + 6 + 5 = 41 GiB. The cached 12 GiB are not
        // part of it.
        m.memory.usedBytes = 41ULL << 30;
        m.memory.appBytes = 30ULL << 30;
        m.memory.wiredBytes = 6ULL << 30;
        m.memory.compressedBytes = 5ULL << 30;
        m.memory.cachedBytes = 12ULL << 30;
        m.memory.swapUsedBytes = 2ULL << 30;
        m.memory.pressure = "warning";
        m.volumes = {{"/", "Root", 1000LL << 30, 310LL << 30}, {"/home", "Home", 2000LL << 30, 900LL << 30}};
        s.assessment.level = LoadLevel::busy;
        s.assessment.reasons = {"CPU busy", "memory pressure rising"};
        s.assessment.reasonsEn = s.assessment.reasons;
        s.assessment.reasonsRu = {"Процессор занят", "Давление памяти растёт"};
        s.assessment.reasonsHe = {"המעבד עסוק", "לחץ הזיכרון עולה"};
        s.assessment.admissionSlots = 3;
        s.assessment.recommendedParallelJobs = 6;

        for (int i = 0; i < processes; ++i) {
            ProcessSample p;
            p.pid = 2000 + i;
            // Processes come in families of ten: 2030 has parent 1, and 2031 to 2039 have parent
            // 2030.
            p.ppid = i % 10 == 0 ? 1 : 2000 + i - i % 10;
            p.name = "worker-" + std::to_string(i);
            p.path = "/usr/lib/tools/" + p.name;
            // Long arguments give the list its weight: 300 processes of 300 characters are 90,000
            // characters.
            p.arguments = std::string(300, 'a');
            // Spreads the load from 0 to 99.75 in quarter steps, the same in every run: i = 11
            // gives 407 % 400 = 7, so 1.75.
            p.cpuPercent = (i * 37) % 400 / 4.0;
            // Between 20 and 919 MiB: i = 1 gives 7919 % 900 = 719, so 739 MiB.
            p.memoryBytes = static_cast<std::uint64_t>(20 + (i * 7919) % 900) << 20;
            p.realBytes = p.memoryBytes;
            p.privateBytes = p.memoryBytes / 2;
            p.diskReadPerSec = (i % 7) * 1024.0;
            p.diskWritePerSec = (i % 5) * 2048.0;
            p.category = i % 4 == 0 ? ProcessCategory::aiTask : ProcessCategory::userApp;
            s.processes.push_back(p);
            // Every fourth process is an AI task, 75 in all, but the list stops at 40, reached at
            // i = 156. The copy is taken here because every field of `p` must be set by then.
            if (static_cast<int>(s.aiTasks.size()) < aiTasks && p.category == ProcessCategory::aiTask) s.aiTasks.push_back(p);
        }
        for (int i = 0; i < apps; ++i) {
            const std::string name = "App " + std::to_string(i);
            // App pids run from 3000 to 3041, clear of the processes' 2000 to 2299, so no app
            // shares a pid with a listed process.
            s.apps.emplace_back(name, "/opt/" + name, "org.bench.app" + std::to_string(i), 3000 + i, 1 + i % 6,
                                (i * 13) % 90 * 1.0, static_cast<std::uint64_t>(100 + i * 40) << 20,
                                i % 9 == 0 ? ProcessCategory::aiAgent : ProcessCategory::userApp,
                                static_cast<std::uint64_t>(90 + i * 40) << 20, static_cast<std::uint64_t>(50 + i * 20) << 20,
                                i * 512.0);
        }

        SensorReport& sensors = s.sensors.emplace();
        sensors.model = "Workstation";
        sensors.chip = "Bench CPU";
        sensors.osVersion = "Debian 12";
        sensors.uptimeSeconds = 86400 * 3;
        sensors.cpuCelsius = 71.5;
        sensors.cpuMaxCelsius = 84;
        sensors.gpuCelsius = 60;
        for (int i = 0; i < 16; ++i) sensors.temperatures.push_back({"sensor " + std::to_string(i), 40.0 + i});
        // One fan without the optional value and one with it, so both forms are in the document.
        sensors.fans = {FanInfo(0, 1800, 800, 4000, std::nullopt, false), FanInfo(1, 2100, 800, 4000, 2200.0, true)};
        sensors.hasFans = true;
        sensors.systemWatts = 180;
        sensors.gpuPercent = 35;
        sensors.battery = SensorReport::Battery{81, true, true, 140, 320, 92, 31.0, 96};
        PowerReading ups;
        ups.kind = PowerReading::Kind::ups;
        ups.name = "Back-UPS";
        ups.percent = 97;
        ups.shutdown = UPSShutdown{10, 5, 30};
        sensors.ups = ups;
        sensors.networkInBytesPerSec = 3.2e6;
        sensors.networkOutBytesPerSec = 0.4e6;
        sensors.connections.emplace();
        for (const char* link : {"eth0", "wlan0", "wg0"}) {
            NetworkConnection c;
            c.bsdName = link;
            c.name = std::string("Link ") + link;
            c.linkBitsPerSec = 1e9;
            c.primary = c.bsdName == "eth0";
            c.address = "192.168.1.20";
            if (c.bsdName == "wlan0") c.wifi = NetworkConnection::WiFi{"Wi-Fi 6", "5", 36, 80, -51, -92};
            sensors.connections->push_back(c);
        }
        sensors.diskReadBytesPerSec = 40e6;
        sensors.diskWriteBytesPerSec = 12e6;

        MonitorExtras& extras = s.extras.emplace();
        extras.drives.emplace();
        for (int i = 0; i < 2; ++i) {
            DriveHealth d;
            d.name = "NVMe " + std::to_string(i);
            d.celsius = 45;
            d.percentUsed = 7;
            d.availableSpare = 100;
            d.spareThreshold = 10;
            d.powerCycles = 900;
            d.powerOnHours = 12000;
            d.bytesRead = 80e12;
            d.bytesWritten = 60e12;
            extras.drives->push_back(d);
        }
        extras.hdds.emplace();
        for (int i = 0; i < 2; ++i) {
            HDDHealth h;
            h.id = "WD-" + std::to_string(i);
            h.name = "Backup " + std::to_string(i);
            h.passed = true;
            h.reallocated = i;
            h.pending = 0;
            h.uncorrectable = 0;
            h.crcErrors = 2;
            h.celsius = 38;
            h.powerOnHours = 30000;
            h.powerCycles = 400;
            h.date = Clock::now();
            extras.hdds->push_back(h);
        }
        extras.hddsWaiting = std::vector<std::string>{"Archive"};
        extras.noSMART = std::vector<std::string>{"Stick"};
        // The first two carry a single charge; the third leaves that empty and fills the three
        // others.
        extras.devices = std::vector<DeviceBattery>{{"Keyboard", "keyboard", 60, std::nullopt, std::nullopt, std::nullopt},
                                                    {"Mouse", "mouse", 22, std::nullopt, std::nullopt, std::nullopt},
                                                    {"Buds", "headphones", std::nullopt, 80, 75, 40}};
        Latency& latency = extras.latency.emplace();
        // Values cycle through 12 to 16, eight samples of each, so their mean is 14.
        for (int i = 0; i < 40; ++i) latency.add(12.0 + i % 5, Clock::now());
        extras.publicAddress = PublicAddress{"203.0.113.7", Clock::now()};
        return s;
    }

    // One clock reading dates the whole set, so the files agree with each other, and keepFresh()
    // counts their age from before the writing began.
    void write() {
        written_ = Clock::now();
        const double seconds = Clock::secondsSince1970(written_);
        snapshot_.metrics.timestamp = written_;
        VantorStore::saveStatus(snapshot_);

        std::vector<QueueTicket> queue;
        for (int i = 0; i < tickets; ++i) {
            QueueTicket t;
            t.id = "BENCH-" + std::to_string(i);
            // This process's own pid, so the holder is a live process while the benchmark runs.
            t.holder = ::getpid();
            t.label = "build " + std::to_string(i);
            t.folder = "/work/project-" + std::to_string(i);
            t.state = i < 4 ? QueueTicket::State::running : QueueTicket::State::waiting;
            // Created one second apart, from 100 s ago to 81 s ago, so the four running tickets
            // are also the oldest.
            t.created = Clock::fromSecondsSince1970(seconds - 100 + i);
            if (t.state == QueueTicket::State::running) t.started = t.created;
            t.seen = written_;
            queue.push_back(t);
        }
        const std::filesystem::path store = VantorStore::directory();
        // The queue file needs its directory to exist; on later writes this finds it there and
        // does nothing. A failed write of the queue is ignored, and a failed encoding leaves an
        // empty list.
        std::filesystem::create_directories(JobQueue::directory());
        (void)Files::writeAtomically(JobQueue::queueURL(JobQueue::directory()),
                                     Json::toJson(queue, Json::Form::queue).value_or("[]"));

        NetGuardStatus guard;
        guard.enabled = true;
        guard.active = "eth";
        NetGuardLinkStatus wired{{"eth", "Wired", "eth0", true, false}, true, false, NetGuardHealth::ok, NetGuardUsage{}};
        NetGuardLinkStatus radio{{"wlan", "Radio", "wlan0", true, true}, true, false, NetGuardHealth::ok, NetGuardUsage{}};
        NetGuardLinkStatus phone{{"usb", "Phone", "usb0", true, false}, true, true, NetGuardHealth::suspect, NetGuardUsage{}};
        // Must come before the links are gathered below, which copies `phone`.
        phone.usage->monthBytes = 3ULL << 30;
        guard.links = {wired, radio, phone};
        guard.date = written_;
        std::vector<NetGuardHistoryEntry> history;
        for (int i = 0; i < 20; ++i) {
            NetGuardHistoryEntry e;
            // Odd entries are failovers with a reason, even ones are returns without. They lie a
            // minute apart, from 60 to 41 minutes ago.
            e.event.kind = i % 2 ? NetGuardEvent::Kind::failover : NetGuardEvent::Kind::back;
            e.event.why = i % 2 ? std::optional<NetGuardResult>(NetGuardResult::portal) : std::nullopt;
            e.event.date = Clock::fromSecondsSince1970(seconds - 3600 + i * 60);
            e.fromName = "Wired";
            e.toName = "Radio";
            e.bytes = 1ULL << 20;
            history.push_back(e);
        }
        (void)Files::writeAtomically(store / NetGuardFiles::statusName,
                                     Json::toJson(guard, Json::Form::reference).value_or("{}"));
        (void)Files::writeAtomically(store / NetGuardFiles::historyName,
                                     Json::toJson(history, Json::Form::reference).value_or("[]"));
    }

    std::string folder_;
    VantorSnapshot snapshot_;
    // Set by write() alone; keepFresh() measures from it.
    Date written_;
};

// One fixture for the whole program, made at the first call and removed with its folder at a
// normal exit. A process that is killed leaves the folder behind.
inline FullStatus& fullStatus() {
    static FullStatus made;
    return made;
}

}  // namespace benchtools
