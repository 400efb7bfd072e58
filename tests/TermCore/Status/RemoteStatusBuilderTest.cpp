/*
 * These cases check the status card built from a snapshot, together with the parts of it that are
 * read from disk: the queue, the guard's status, the trail and the meter style. Most results come
 * from calling status with a snapshot and a fixed time, while the trail and disk trouble functions
 * are also called directly. Settings, queue and store files are shared state, and a case that
 * writes them leaves them behind. The first card case and the start of the trail switch case
 * expect nothing to have been stored yet, so they depend on a fresh store.
 */
#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "TermCore/Status/RemoteStatusBuilder.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace remoteStatusBuilderTest {
namespace {

using namespace RemoteBuilders;

// A fixed time makes ages and dates exact. It falls on 15 January 2027 in UTC, which is the day
// key used for the trail below.
const Date now = Clock::fromSecondsSince1970(1'800'000'000.0);
// Takes whole seconds, so a fraction in the argument would be cut off.
Date ago(long seconds) { return now - std::chrono::seconds(seconds); }

AppGroup group(std::string name, double cpu, ProcessCategory category = ProcessCategory::userApp,
               std::optional<std::string> bundleID = std::nullopt) {
    return AppGroup(name, "/opt/" + name, std::move(bundleID), 100, 1, cpu, 1 << 20, category, std::nullopt,
                    std::nullopt, std::nullopt);
}

// The memory is 3 MB in bytes, which the card is expected to show as 3.
ProcessSample task(std::int32_t pid, double cpu) {
    ProcessSample p;
    p.pid = pid;
    p.name = "task" + std::to_string(pid);
    p.cpuPercent = cpu;
    p.memoryBytes = 3u << 20;
    p.category = ProcessCategory::aiTask;
    return p;
}

// The memory sizes are exactly 32 and 16 times 2^30 bytes, so the card's figures come out as whole
// numbers.
VantorSnapshot snapshot() {
    VantorSnapshot s;
    s.metrics.timestamp = now;
    s.metrics.cpu.usage = 0.25;
    s.metrics.cpu.logicalCores = 8;
    s.metrics.memory.totalBytes = 34359738368;
    s.metrics.memory.usedBytes = 17179869184;
    s.assessment.level = LoadLevel::busy;
    s.assessment.reasons = {"CPU busy"};
    return s;
}

// If encoding fails, the substitute text takes its place, so the searches below fail and print it.
std::string wire(const RemoteStatus& status) { return Term::wireEncoder.encode(status).value_or("<not encoded>"); }

TEST(RemoteStatusBuilder, CardFiguresFromTheSnapshot) {
    VantorSnapshot s = snapshot();
    RemoteStatus r = status(s, "Desk", now);
    EXPECT_EQ(r.level, "busy");
    EXPECT_EQ(r.macName, "Desk");
    EXPECT_EQ(r.date, now);
    EXPECT_DOUBLE_EQ(r.memoryUsed, 16.0);
    EXPECT_DOUBLE_EQ(r.memoryTotal, 32.0);
    // No volumes: the space is 0, not unknown; no sensors: no temperature and no power.
    EXPECT_EQ(r.diskFree, 0);
    EXPECT_EQ(r.diskTotal, 0);
    EXPECT_FALSE(r.cpuCelsius);
    EXPECT_FALSE(r.power);
    ASSERT_TRUE(r.monitor);
    EXPECT_FALSE(r.monitor->power);
    EXPECT_EQ(r.meterStyle, "bars");
    EXPECT_EQ(r.queueRunning, 0);
    EXPECT_EQ(r.queueWaiting, 0);
    EXPECT_FALSE(r.netGuard);
    EXPECT_FALSE(r.nettrail);
    EXPECT_FALSE(r.diskTrouble);
    EXPECT_FALSE(r.aiWaiting);

    s.assessment.level = LoadLevel::overloaded;
    // The LL suffix is needed: 200 shifted by 30 is about 215 billion, too large for a 32-bit int.
    s.metrics.volumes = {{"/data", "Data", 200LL << 30, 50LL << 30}, {"/mnt", "Mnt", 10LL << 30, 1LL << 30}};
    r = status(s, "Desk", now);
    EXPECT_EQ(r.level, "overloaded");
    EXPECT_DOUBLE_EQ(r.diskFree, 50.0);  // no "/": the first volume listed
    // The root volume is added last and still decides the figure, 100 instead of the 200 of the
    // first volume.
    s.metrics.volumes.push_back({"/", "Root", 100LL << 30, 25LL << 30});
    EXPECT_DOUBLE_EQ(status(s, "Desk", now).diskTotal, 100.0);
}

TEST(RemoteStatusBuilder, AppsAndTasks) {
    VantorSnapshot s = snapshot();
    // Twenty tasks are more than the card holds. Every third one is heavy, including 1012, 1015
    // and 1018, which are cut because the first twelve are kept whatever their load.
    for (int i = 0; i < 20; ++i) s.aiTasks.push_back(task(1000 + i, i % 3 == 0 ? 90.0 : 1.0));
    s.apps = {group("Editor", 5), group("Agent", 50, ProcessCategory::aiAgent), group("Helper", 1, ProcessCategory::aiInfra),
              group("Ourselves", 2, ProcessCategory::userApp, std::string(SelfUpdate::bundleID)),
              group("Browser", 20, ProcessCategory::userApp, std::string("org.browser"))};
    // 2047 bytes a second is just under 2 KB and is expected as 1, so the figure is rounded down.
    // The NaN must turn into an absent figure, the same as for apps that never had one.
    s.apps[0].diskPerSec = 2047.0;
    s.apps[1].diskPerSec = std::numeric_limits<double>::quiet_NaN();
    const RemoteStatus r = status(s, "Desk", now);

    ASSERT_EQ(r.aiTasks.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(r.aiTasks[i].pid, 1000 + static_cast<int>(i)) << "kept in snapshot order";
    EXPECT_EQ(r.aiTasks[0].memoryMB, 3);

    ASSERT_EQ(r.apps.size(), 5u);
    EXPECT_EQ(r.apps[0].name, "Agent");  // heaviest first
    struct Row {
        const char* name;
        bool quittable, ai;
        std::optional<std::int64_t> diskKBps;
    };
    // The expected rows are looked up by name, so this table does not depend on the sorting by
    // load. An agent's helper can be neither quit nor marked as ai, and the program itself is
    // recognised by its bundle id.
    for (const Row& row : {Row{"Editor", true, false, 1}, Row{"Agent", false, true, std::nullopt},
                           Row{"Helper", false, false, std::nullopt}, Row{"Ourselves", false, false, std::nullopt},
                           Row{"Browser", true, false, std::nullopt}}) {
        auto found = std::find_if(r.apps.begin(), r.apps.end(), [&](const RemoteApp& a) { return a.name == row.name; });
        ASSERT_NE(found, r.apps.end()) << row.name;
        EXPECT_EQ(found->quittable, row.quittable) << row.name;
        EXPECT_EQ(found->ai, row.ai) << row.name;
        EXPECT_EQ(found->diskKBps, row.diskKBps) << row.name;
    }
}

// JSON has no form for NaN or infinity, so one such figure could cost the whole card. Figures that
// must be present become 0, such as the CPU load or one core among several, and optional ones such
// as the temperature are left out.
TEST(RemoteStatusBuilder, NumbersThatAreNotFiniteNeitherBlankTheCardNorTravel) {
    VantorSnapshot s = snapshot();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    s.metrics.cpu.usage = nan;
    s.metrics.cpu.user = inf;
    s.metrics.cpu.cores = std::vector<double>{0.5, nan};
    s.sensors.emplace();
    s.sensors->cpuCelsius = inf;
    s.sensors->networkInBytesPerSec = nan;
    s.processes = {task(7, nan)};
    const RemoteStatus r = status(s, "Desk", now);
    EXPECT_EQ(r.cpu, 0);
    EXPECT_FALSE(r.cpuCelsius);
    ASSERT_TRUE(r.monitor);
    EXPECT_FALSE(r.monitor->cpuUser);
    EXPECT_EQ(r.monitor->coreLoads, (std::vector<double>{0.5, 0}));
    EXPECT_EQ(r.monitor->netIn, 0);
    ASSERT_EQ(r.monitor->cpuProcesses.size(), 1u);
    EXPECT_EQ(r.monitor->cpuProcesses[0].cpu, 0);
    // Finding the name in the encoded text shows that the card as a whole could still be encoded.
    const std::string text = wire(r);
    EXPECT_NE(text.find("\"macName\":\"Desk\""), std::string::npos) << text;
}

TEST(RemoteStatusBuilder, MeterStyleIsTakenOnlyExactly) {
    struct Case {
        std::optional<std::string> stored;
        const char* shown;
    };
    // The comparison is exact, including upper and lower case, so "Dials" falls back to bars just
    // as an unknown style does.
    for (const Case& c : {Case{std::nullopt, "bars"}, Case{"dials", "dials"}, Case{"charts", "charts"},
                          Case{"Dials", "bars"}, Case{"rings", "bars"}, Case{"", "bars"}})
        EXPECT_EQ(meterStyle(c.stored), c.shown) << c.stored.value_or("(none)");

    // Through the shared settings, read afresh for each card.
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(defaults);
    defaults->set("meterStyle", DefaultsValue(std::string("dials")));
    EXPECT_EQ(status(snapshot(), "Desk", now).meterStyle, "dials");
    // A stored value of the wrong type falls back as well. As the previous line had set dials,
    // this also shows that the earlier answer is not kept.
    defaults->set("meterStyle", DefaultsValue(std::int64_t{3}));
    EXPECT_EQ(status(snapshot(), "Desk", now).meterStyle, "bars");
}

// With 2 slots to admit and 3 jobs running, a plain subtraction would give -1; the card must show
// 0.
TEST(RemoteStatusBuilder, FreeSlotsNeverGoBelowZeroAndCountTheQueue) {
    VantorSnapshot s = snapshot();
    s.assessment.admissionSlots = 2;
    s.assessment.recommendedParallelJobs = 6;
    // The tickets use the real clock and this process's own pid, so they describe recent jobs held
    // by a process that is alive. That is why status is given the current time here and not the
    // fixed one.
    const double t = Clock::secondsSince1970(Clock::now());
    const std::string me = std::to_string(::getpid());
    auto ticket = [&](const std::string& id, const char* state) {
        return R"({"id":")" + id + R"(","holder":)" + me + R"(,"label":"build","folder":"/w","state":")" + state +
               R"(","created":)" + std::to_string(t) + R"(,"forced":false,"cancelled":false,"seen":)" + std::to_string(t) + "}";
    };
    std::filesystem::create_directories(JobQueue::directory());
    ASSERT_TRUE(Files::writeAtomically(JobQueue::queueURL(JobQueue::directory()),
                                       "[" + ticket("A", "running") + "," + ticket("B", "running") + "," +
                                           ticket("C", "running") + "," + ticket("D", "waiting") + "]"));
    const RemoteStatus r = status(s, "Desk", Clock::now());
    EXPECT_EQ(r.queueRunning, 3);
    EXPECT_EQ(r.queueWaiting, 1);
    EXPECT_EQ(r.freeSlots, 0);
    // Compared with a default-constructed settings object, so the test follows the default if it
    // changes.
    EXPECT_EQ(r.slotCeiling, QueueGuardSettings{}.slotCeiling);
}

TEST(RemoteStatusBuilder, GuardStatusIsUsedWhileLessThanAMinuteOld) {
    NetGuardStatus guard;
    guard.enabled = true;
    guard.active = "eth";
    NetGuardLinkStatus wired{{"eth", "Wired", "eth0", true, false}, true, true, NetGuardHealth::ok, NetGuardUsage{}};
    wired.usage->monthBytes = 1234;
    NetGuardLinkStatus gone{{"wlan", "Radio", "wlan0", false, true}, false, false, NetGuardHealth::absent, std::nullopt};
    guard.links = {wired, gone};
    // Seven events, one second apart, from 100 down to 94 seconds ago. The last is the newest and
    // the only failover. Five are kept, newest first, so the list ends with number 2, dated 98
    // seconds ago.
    std::vector<NetGuardHistoryEntry> history;
    for (int i = 0; i < 7; ++i) {
        NetGuardHistoryEntry e;
        e.event.kind = i == 6 ? NetGuardEvent::Kind::failover : NetGuardEvent::Kind::back;
        e.event.why = i == 6 ? std::optional<NetGuardResult>(NetGuardResult::portal) : std::nullopt;
        e.event.date = ago(100 - i);
        e.toName = "Wired";
        history.push_back(e);
    }
    const std::filesystem::path directory = VantorStore::directory();
    std::filesystem::create_directories(directory);
    ASSERT_TRUE(Files::writeAtomically(directory / NetGuardFiles::historyName,
                                       *Json::toJson(history, Json::Form::reference)));
    struct Case {
        double age;
        bool used;
    };
    // The status file is written again for each age, while the history stays as it is. At 61
    // seconds the whole guard part is missing from the card, and the rest of the loop has nothing
    // left to check.
    for (const Case c : {Case{59, true}, Case{61, false}}) {
        guard.date = ago(c.age);
        ASSERT_TRUE(Files::writeAtomically(directory / NetGuardFiles::statusName, *Json::toJson(guard, Json::Form::reference)));
        const RemoteStatus r = status(snapshot(), "Desk", now);
        ASSERT_EQ(r.netGuard.has_value(), c.used) << c.age;
        if (!r.netGuard) continue;
        ASSERT_EQ(r.netGuard->links.size(), 1u);  // neither enabled nor present: left out
        EXPECT_EQ(r.netGuard->links[0].monthBytes, 1234u);
        EXPECT_EQ(r.netGuard->links[0].health, "ok");
        ASSERT_EQ(r.netGuard->events.size(), 5u);
        EXPECT_EQ(r.netGuard->events[0].kind, "failover");  // newest first
        EXPECT_EQ(r.netGuard->events[0].why, "portal");
        // Only the target name was set on the entry, so the source arrives as an empty text and
        // not as an absent field.
        EXPECT_EQ(r.netGuard->events[0].from, "");
        EXPECT_EQ(r.netGuard->events[4].date, ago(100 - 2));
    }
}

// The entry is opened at the fixed time and then its counters are overwritten, with all bytes
// counted as received.
NetTrailEntry entry(std::optional<std::string> name, std::optional<std::string> owner, std::int64_t connections,
                    std::uint64_t bytes) {
    NetTrailEntry e = NetTrailEntry::opened(std::move(name), std::move(owner), std::nullopt, now);
    e.connections = connections;
    e.rx = bytes;
    return e;
}

// The state is chosen in order: a missing health record gives starting, then trouble in the health
// gives degraded, then learning, then ok. The end of the learning period is reported separately,
// so a degraded trail can still carry it.
TEST(RemoteStatusBuilder, TrailStateAndLearning) {
    NetTrailHealth ok;
    ok.collector = ok.names = ok.attribution = NetTrailHealth::State::ok;
    ok.updated = now;
    NetTrailHealth degraded = ok;
    degraded.names = NetTrailHealth::State::degraded;
    const NetTrailDay day = NetTrailDay::opened("2027-01-15", now);
    struct Case {
        const char* what;
        std::optional<NetTrailHealth> health;
        std::optional<KnownOwners> known;
        const char* state;
        std::optional<Date> until;
    };
    // The default period is 86,400 seconds. Started 86,000 seconds ago, it has 400 left; started
    // 86,401 seconds ago, it ended a second before now. With its own period of 60 seconds, a start
    // 100 seconds ago is already over.
    const Case cases[] = {
        {"no health file", std::nullopt, KnownOwners::started(ago(200'000)), "starting", std::nullopt},
        {"no known owners", ok, std::nullopt, "learning", std::nullopt},
        {"learning a day by default", ok, KnownOwners::started(ago(86'000)), "learning", ago(86'000) + std::chrono::seconds(86'400)},
        {"learned", ok, KnownOwners::started(ago(86'401)), "ok", std::nullopt},
        {"a shorter period", ok, KnownOwners::started(ago(100), 60.0), "ok", std::nullopt},
        {"degraded while learning", degraded, KnownOwners::started(ago(10)), "degraded", ago(10) + std::chrono::seconds(86'400)},
    };
    for (const Case& c : cases) {
        const RemoteNetTrail t = netTrail(day, c.health, c.known, now);
        EXPECT_EQ(t.state, c.state) << c.what;
        EXPECT_EQ(t.learningUntil, c.until) << c.what;
    }
}

// Lines from both sessions are merged first and then sorted by bytes. After the joined line,
// OwnerOnly, beta and alpha, there is room for four of the six small ones.
TEST(RemoteStatusBuilder, TrailLinesJoinByNameAndKeepTheEightHeaviest) {
    NetTrailDay day = NetTrailDay::opened("2027-01-15", now);
    NetTrailSessionDay first = NetTrailSessionDay::of({});
    NetTrailSessionDay second = NetTrailSessionDay::of({});
    first.entries["a"] = entry("api.example", "Example", 2, 500);
    second.entries["a"] = entry("api.example", "Other", 1, 500);  // same name: one line, the first owner
    first.entries["b"] = entry(std::nullopt, "OwnerOnly", 3, 700);
    // This has by far the most bytes, so it would come first if an entry without name and owner
    // were let through.
    first.entries["c"] = entry(std::nullopt, std::nullopt, 9, 9999);  // neither: skipped
    first.entries["d"] = entry("alpha", std::nullopt, 5, 10);
    first.entries["e"] = entry("beta", std::nullopt, 5, 10);  // tie: the later label first
    for (int i = 0; i < 6; ++i) second.entries["z" + std::to_string(i)] = entry("small" + std::to_string(i), "S", 1, 1);
    day.sessions = {{"s1", first}, {"s2", second}};
    NetTrailAlert alert{now, "s1", "claude", "NewCo", std::nullopt, std::string("new.example")};
    day.alerts = {alert};
    day.alertsOverCap = {alert, alert, alert};
    const RemoteNetTrail t = netTrail(day, std::nullopt, std::nullopt, now);

    ASSERT_EQ(t.top.size(), 8u);  // 11 lines, 8 kept
    EXPECT_EQ(t.top[0].label, "api.example");
    EXPECT_EQ(t.top[0].owner, "Example");
    // Bytes and connections are summed across the sessions: 500 and 500 give 1000, 2 and 1 give 3.
    EXPECT_EQ(t.top[0].bytes, 1000u);
    EXPECT_EQ(t.top[0].connections, 3);
    EXPECT_EQ(t.top[1].label, "OwnerOnly");
    // The owner already serves as the label here, so it is not sent a second time.
    EXPECT_FALSE(t.top[1].owner);
    EXPECT_EQ(t.top[2].label, "beta");
    EXPECT_EQ(t.top[3].label, "alpha");
    EXPECT_EQ(t.sessions, 2);
    ASSERT_EQ(t.newOwners.size(), 1u);
    // The name comes from the alert's last field and not from its owner, "NewCo". Alerts over the
    // cap are not listed and add only to the count in more.
    EXPECT_EQ(t.newOwners[0].name, "new.example");
    EXPECT_EQ(t.more, 3);
    EXPECT_EQ(t.updated, now);
}

TEST(RemoteStatusBuilder, TrailIsReadOnlyWhileSwitchedOn) {
    // Must run before the settings are saved, because it is the stored switch that is being
    // tested.
    EXPECT_FALSE(netTrailToday(now));
    NetTrailSettings settings;
    settings.enabled = true;
    settings.save();
    const std::optional<RemoteNetTrail> t = netTrailToday(now);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->state, "starting");  // no health file yet
    EXPECT_EQ(t->updated, now);       // no day file: an empty day opened now
    EXPECT_TRUE(t->top.empty());
}

// Three results are kept apart: no value when there are no drives to judge, an empty list when all
// were judged good, and otherwise the drives in trouble in their given order.
TEST(RemoteStatusBuilder, DiskTroubleListsWatchAndFailOnly) {
    EXPECT_FALSE(diskTrouble(std::nullopt));
    EXPECT_FALSE(diskTrouble(MonitorExtras{}));
    MonitorExtras extras;
    DriveHealth fine;
    fine.name = "Fine";
    fine.availableSpare = 100;
    fine.spareThreshold = 10;
    // Both copies keep the good spare values, so the wear of 85 percent and the critical warning
    // are each the only cause for a verdict.
    DriveHealth worn = fine;
    worn.name = "Worn";
    worn.serial = "W1";
    worn.percentUsed = 85;
    DriveHealth broken = fine;
    broken.name = "Broken";
    broken.criticalWarning = 1;
    extras.drives = std::vector<DriveHealth>{fine, worn, broken};
    const std::optional<std::vector<RemoteDiskTrouble>> list = diskTrouble(extras);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "Worn");
    EXPECT_EQ((*list)[0].level, "watch");
    EXPECT_EQ((*list)[0].reason, "wear");
    EXPECT_EQ((*list)[1].level, "fail");
    EXPECT_EQ((*list)[1].reason, "critical");
    extras.drives = std::vector<DriveHealth>{fine};
    EXPECT_EQ(diskTrouble(extras), std::vector<RemoteDiskTrouble>{});  // judged, nothing wrong
}

}  // namespace
}  // namespace remoteStatusBuilderTest
