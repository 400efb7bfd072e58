#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace agentRequestsTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const Date now = Clock::fromSecondsSince1970(1.8e9);

Date ago(double seconds) { return Clock::fromSecondsSince1970(1.8e9 - seconds); }

fs::path folder(const std::string& kind, const std::string& state) { return VantorStore::directory() / kind / state; }

// Move and uninstall proposals as the tool server files them, `age` seconds old.
Relocation::Suggestion move(double age) {
    Relocation::Suggestion s = Relocation::Suggestion::make({"npm-cache"}, "the disk is full");
    s.created = ago(age);
    Relocation::suggest(s);
    return s;
}

UninstallSuggestion uninstall(double age) {
    Uninstall::App app;
    app.name = "Gimp";
    app.path = "/opt/gimp";
    UninstallSuggestion s = UninstallSuggestion::make("unused for a year", app);
    s.created = ago(age);
    VantorStore::addUninstall(s);
    return s;
}

struct Recorder {
    std::vector<std::string> calls;
    AgentRequests::Seam seam() {
        return [this](std::string_view call) { calls.emplace_back(call); };
    }
};

struct Kind {
    std::string folder;
    std::string shown;  // the window call for a live proposal
};

// Both kinds of proposal: the stale one is filed expired and nothing else of it changes,
// the younger ones wait, a file that does not read as a proposal stays untouched, and the
// oldest live one is shown.
template <class Proposal, class Make, class LookUp>
void expiresAndShows(const std::string& kind, const std::string& shown, Make make, LookUp lookUp) {
    SCOPED_TRACE(kind);
    const Proposal stale = make(1000), live = make(100), later = make(50);
    fs::create_directories(folder(kind, "pending"));
    ASSERT_TRUE(Files::writeAtomically(folder(kind, "pending") / "D.json", "{\"id\":\"D\"}"));

    Recorder recorder;
    AgentRequests requests(recorder.seam());
    requests.check(now);

    Proposal expected = stale;
    expected.status = "expired";
    EXPECT_EQ(lookUp(stale.id), expected);
    EXPECT_FALSE(Files::exists(folder(kind, "pending") / (stale.id + ".json")));
    EXPECT_EQ(lookUp(live.id), live);
    EXPECT_EQ(lookUp(later.id), later);
    EXPECT_EQ(Files::read(folder(kind, "pending") / "D.json"), "{\"id\":\"D\"}");
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), shown), 1);
}

TEST(AgentRequests, AStaleProposalIsFiledExpiredAndTheOldestLiveOneIsShown) {
    expiresAndShows<Relocation::Suggestion>("moves", "moveWindow.show", move, Relocation::suggestion);
    expiresAndShows<UninstallSuggestion>("uninstalls", "uninstallWindow.show", uninstall, VantorStore::uninstall);
}

TEST(AgentRequests, AProposalIsExpiredOnlyAfterFifteenMinutes) {
    const UninstallSuggestion edge = uninstall(900);
    Recorder recorder;
    AgentRequests requests(recorder.seam());
    requests.checkUninstallRequests(now);
    EXPECT_EQ(VantorStore::pendingUninstalls(), std::vector<UninstallSuggestion>{edge});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"uninstallWindow.show"});

    requests.checkUninstallRequests(ago(-1));
    EXPECT_TRUE(VantorStore::pendingUninstalls().empty());
    EXPECT_EQ(VantorStore::uninstall(edge.id).value().status, "expired");
    EXPECT_FALSE(VantorStore::uninstall(edge.id).value().answeredAt);
    EXPECT_EQ(recorder.calls.size(), 1u);  // nothing left to show
}

// Cleanup proposals are read as the cleanup records they are: only a file named by its
// record's UUID counts.
TEST(AgentRequests, CleanupProposalsExpireAsRecordsAndTheOldestLiveOneIsShown) {
    CleanupSuggestion stale = CleanupSuggestion::make("old", {"npm-cache"});
    stale.created = ago(901);
    CleanupSuggestion live = CleanupSuggestion::make("new", {"pip-cache"});
    live.created = ago(899);
    VantorStore::addCleanup(stale);
    VantorStore::addCleanup(live);
    // Not named by a UUID: never read, never moved.
    const std::string notOne = json{{"id", "A"}, {"created", IsoDate::format(ago(1000))}, {"status", "pending"}}.dump();
    ASSERT_TRUE(Files::writeAtomically(folder("cleanups", "pending") / "A.json", notOne));

    Recorder recorder;
    AgentRequests requests(recorder.seam());
    requests.checkCleanupRequests(now);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"cleanupWindow.show"});
    std::optional<CleanupSuggestion> expired = VantorStore::cleanup(stale.id);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, "expired");
    EXPECT_FALSE(expired->answeredAt);
    EXPECT_EQ(VantorStore::cleanup(live.id), live);
    EXPECT_EQ(Files::read(folder("cleanups", "pending") / "A.json"), notOne);
}

TEST(AgentRequests, MovesAreLookedAtAtMostEveryThirtySeconds) {
    Recorder recorder;
    AgentRequests requests(recorder.seam());
    requests.checkMoveRequests(now);
    const Relocation::Suggestion late = move(1000);
    requests.checkMoveRequests(ago(-29));
    EXPECT_EQ(Relocation::suggestion(late.id).value().status, "pending");
    requests.checkMoveRequests(ago(-30));
    EXPECT_EQ(Relocation::suggestion(late.id).value().status, "expired");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"relocation.watch", "relocation.watch"}));
}

// The monitor's look at the moves runs off the GUI thread and publishes the moved folders
// whose copy cannot be reached; one whose copy is there is not among them.
TEST(AgentRequests, TheMonitorPublishesTheMovedFoldersWhoseDiskIsAway) {
    TestFolder box;
    fs::create_directories(box / "disk/.cache/pip");
    const Relocation::Record away{"npm-cache", "npm", (box / "home/.npm").string(), (box / "gone/.npm").string(),
                                  "Backup", 1 << 30, now, false, false};
    const Relocation::Record here{"pip-cache", "pip", (box / "home/.cache/pip").string(),
                                  (box / "disk/.cache/pip").string(), "Backup", 1 << 20, now, false, false};
    Relocation::saveRecords({away, here});

    Monitor monitor(quietMonitor());
    std::vector<Monitor::Published> published;
    QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) { published.push_back(which); });
    ASSERT_TRUE(pumpUntil([&] { return !monitor.movedAway().empty(); }));
    EXPECT_EQ(monitor.movedAway(), std::vector<Relocation::Record>{away});
    EXPECT_EQ(std::count(published.begin(), published.end(), Monitor::Published::movedAway), 1);
    monitor.willTerminate();
}

TEST(AgentRequests, AScanRequestNotStartedInTenMinutesGetsTheErrorAnswer) {
    VantorStore::ScanRequest stale{"S1", ago(601), std::string("/"), std::nullopt};
    VantorStore::ScanRequest fresh{"S2", ago(599), std::nullopt, std::string("/home")};
    VantorStore::addScan(stale);
    VantorStore::addScan(fresh);
    Recorder recorder;
    AgentRequests requests(recorder.seam());

    requests.checkScanRequests(now);
    EXPECT_EQ(VantorStore::scanResult("S1"), R"({"error":"expired before Tavrin Kelvane got to it"})");
    EXPECT_FALSE(Files::exists(folder("scans", "pending") / "S1.json"));
    // Only the oldest request is handled in a pass.
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(VantorStore::pendingScans(), std::vector<VantorStore::ScanRequest>{fresh});

    // There is no scanner in this build: the next one waits for its own answer.
    requests.checkScanRequests(now);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"diskUsage.scan"});
    EXPECT_FALSE(VantorStore::scanResult("S2"));
}

TEST(AgentRequests, ARequestedScanRunsOneAtATimeAndFilesItsReport) {
    TestFolder scanned;
    std::filesystem::create_directories(scanned / "work/sub");
    VantorStore::addScan(VantorStore::ScanRequest{"A", ago(10), std::nullopt, scanned.path().string()});
    VantorStore::addScan(VantorStore::ScanRequest{"B", ago(5), std::nullopt, scanned.path().string()});
    Recorder recorder;
    std::vector<std::pair<std::function<std::string()>, std::function<void(std::string)>>> running;
    AgentRequests requests(recorder.seam(), [&](auto scan, auto answer) { running.emplace_back(scan, answer); });

    requests.checkScanRequests(now);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(requests.scanningForAI());
    requests.checkScanRequests(now);  // the first is still under way
    EXPECT_EQ(running.size(), 1u);

    running[0].second(running[0].first());
    EXPECT_FALSE(requests.scanningForAI());
    const json answer = json::parse(VantorStore::scanResult("A").value());
    EXPECT_EQ(answer["scanned"]["path"], scanned.path().string());
    EXPECT_EQ(answer["complete"], true);
    EXPECT_FALSE(Files::exists(folder("scans", "pending") / "A.json"));

    requests.checkScanRequests(now);
    EXPECT_EQ(running.size(), 2u);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(AgentRequests, ARetryIsOfferedOnceForEachStateOfTheSavedFailures) {
    TestFolder box;
    const fs::path container = box.path() / "home/.var/app/org.x.Y";
    fs::create_directories(container);
    using Kind = Uninstall::Failure::Kind;
    Uninstall::saveFailures({{container.string(), "Permission denied", Kind::protected_, "Y"},
                             {box.path().string(), "Permission denied", Kind::permission, "Z"}});
    Recorder recorder;
    AgentRequests requests(recorder.seam());
    const auto offers = [&] { return std::count(recorder.calls.begin(), recorder.calls.end(), "uninstallWindow.showRetry"); };

    requests.checkUninstallFailures(now);
    EXPECT_EQ(offers(), 1);
    requests.checkUninstallFailures(Clock::fromSecondsSince1970(1.8e9 + 61));
    EXPECT_EQ(offers(), 1) << "nothing changed";
    // The container went: a new state, but only once a minute is looked at.
    fs::remove(container);
    requests.checkUninstallFailures(Clock::fromSecondsSince1970(1.8e9 + 100));
    EXPECT_EQ(offers(), 1);
    requests.checkUninstallFailures(Clock::fromSecondsSince1970(1.8e9 + 200));
    EXPECT_EQ(offers(), 2);
}

TEST(AgentRequests, EveryPassOfTheMonitorLooksAtThemOnItsOwnClock) {
    const UninstallSuggestion old = uninstall(1000), young = uninstall(10);
    VantorStore::addScan(VantorStore::ScanRequest{"scan", ago(601), std::nullopt, std::nullopt});

    Monitor::Options o;
    o.now = [] { return now; };
    o.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = now;
        return s;
    };
    o.extrasReaders = quietExtrasReaders();
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));

    EXPECT_EQ(VantorStore::uninstall(old.id).value().status, "expired");
    EXPECT_EQ(VantorStore::pendingUninstalls(), std::vector<UninstallSuggestion>{young});
    EXPECT_EQ(VantorStore::scanResult("scan"), R"({"error":"expired before Tavrin Kelvane got to it"})");
    monitor.willTerminate();
}

}  // namespace
}  // namespace agentRequestsTest
