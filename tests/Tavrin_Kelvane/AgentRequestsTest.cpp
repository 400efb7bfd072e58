/*
 * Runs AgentRequests against real files in the store's folders. A test files proposals or scan
 * requests as pending, calls a check with a chosen time, and then looks at what moved to done,
 * what stayed, which scan answers were written and which window calls the recorder noted. Times
 * are offsets from one fixed instant, so limits of 30 seconds to 15 minutes are tested to the
 * second without waiting. The last two tests go through Monitor instead and pump the event loop
 * until it has done a pass.
 */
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
#include "VantorCore/Store/ActionLog.hpp"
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

// The fixed present for the whole file. Ages and later passes are computed from it, never from the
// system clock, except where a Monitor runs on its own options.
const Date now = Clock::fromSecondsSince1970(1.8e9);

// A positive argument lies in the past and a negative one in the future: ago(-30) is 30 seconds
// after now, which the tests use for a later pass.
Date ago(double seconds) { return Clock::fromSecondsSince1970(1.8e9 - seconds); }

// A proposal as a fuller writer files it: members this program does not read, of every
// kind, stay as they are. Without its kind's own members it does not decode as a record.
json proposal(const std::string& id, double age) {
    // The values are picked to show damage if the file were rewritten through a narrower type.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold and would turn into
    // 9007199254740992; the fraction, the negative number, the null and the nested object cover
    // the other kinds. The creation date is ISO text here.
    return json{{"id", id},
                {"created", IsoDate::format(ago(age))},
                {"status", "pending"},
                {"reason", "caches/of an agent"},
                {"bytes", 9007199254740993ULL},
                {"ratio", 0.25},
                {"offset", -7},
                {"items", json::array({json{{"path", "/home/u/.cache/x"}, {"safe", true}}, nullptr})}};
}

// The same with every member of the kind's record too, dated as that kind is stored: it
// decodes as a move or uninstall proposal.
json record(const std::string& kind, const std::string& id, double age) {
    json j = proposal(id, age);
    // Moves store their date as a number of seconds since the reference date, so the ISO text from
    // proposal is replaced. Uninstall records keep the text.
    if (kind == "moves") {
        j["created"] = Clock::secondsSinceReference(ago(age));
        j["itemIDs"] = {"npm-cache"};
        j["moved"] = json::array();
    } else {
        j["appPath"] = "/opt/gimp";
        j["appName"] = "Gimp";
        j["removed"] = false;
    }
    return j;
}

fs::path folder(const std::string& kind, const std::string& state) { return VantorStore::directory() / kind / state; }

// The file is named after the record's own id, which must be present as a string, because looking
// up a missing key in a const json is undefined. A failed ASSERT in here leaves this helper alone;
// the calling test goes on with the failure recorded.
void file(const std::string& kind, const json& record) {
    fs::create_directories(folder(kind, "pending"));
    ASSERT_TRUE(Files::writeAtomically(folder(kind, "pending") / (record["id"].get<std::string>() + ".json"),
                                       record.dump()));
}

// Gives nothing when the file cannot be read, which is how the tests see that a proposal has left
// a folder. The text is parsed before it is compared, so spacing and the order of keys do not
// matter. Malformed JSON throws and fails the test.
std::optional<json> read(const std::string& kind, const std::string& state, const std::string& id) {
    std::optional<std::string> text = Files::read(folder(kind, state) / (id + ".json"));
    if (!text) return std::nullopt;
    return json::parse(*text);
}

// Stands in for the windows by noting the name of each call. The seam keeps a pointer to the
// recorder, so the recorder must outlive the AgentRequests that holds the seam; the tests declare
// it first for that reason. The view is copied into a string because it need not stay valid after
// the call.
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

// The action log's notes of documents that could not be decoded, newest first.
std::vector<VantorStore::Action> setAsideNotes() {
    std::vector<VantorStore::Action> out;
    for (const VantorStore::Action& a : VantorStore::recentActions(200))
        if (a.kind == "document_set_aside") out.push_back(a);
    return out;
}

// Asks the store itself which proposal is live at now. These are the store's expiring calls and
// not plain reads, so the test looks at the files before it calls this. A kind other than "moves"
// is taken as an uninstall.
std::optional<std::string> liveOne(const std::string& kind) {
    if (kind == "moves") {
        if (std::optional<Relocation::Suggestion> s = Relocation::expireStaleSuggestions(now)) return s->id;
    } else if (std::optional<UninstallSuggestion> s = VantorStore::expireStaleUninstalls(now)) {
        return s->id;
    }
    return std::nullopt;
}

// Stale proposals are filed "expired" whole, whether or not they decode as their kind's
// record; the oldest live one that decodes is shown, while a live one that does not
// decode waits; what cannot even be dated stays untouched.
TEST(AgentRequests, StaleProposalsAreFiledExpiredWholeAndTheOldestLiveRecordIsShown) {
    // Five files per kind, against a limit of 900 seconds: A (1000) and U (950) are stale, V (100)
    // and B (50) are live, and D has no date. U and V lack the kind's own members. V is older than
    // B, yet B must be the one shown, because V does not decode.
    for (const Kind& kind : {Kind{"moves", "moveWindow.show"}, Kind{"uninstalls", "uninstallWindow.show"}}) {
        SCOPED_TRACE(kind.folder);
        file(kind.folder, record(kind.folder, "A", 1000));
        file(kind.folder, proposal("U", 950));
        file(kind.folder, proposal("V", 100));
        file(kind.folder, record(kind.folder, "B", 50));
        fs::create_directories(folder(kind.folder, "pending"));
        ASSERT_TRUE(Files::writeAtomically(folder(kind.folder, "pending") / "D.json", "{\"id\":\"D\"}"));
        // The log carries over from the first kind to the second, so the test measures growth from
        // here instead of an absolute count.
        const std::size_t logged = setAsideNotes().size();

        Recorder recorder;
        AgentRequests requests(recorder.seam());
        requests.check(now);

        // The expected file is the original with nothing but the status changed. Comparing it
        // whole proves that the members this program does not read survive the move from pending
        // to done.
        for (json expired : {record(kind.folder, "A", 1000), proposal("U", 950)}) {
            const std::string id = expired["id"];
            expired["status"] = "expired";
            EXPECT_EQ(read(kind.folder, "done", id), expired) << id;
            EXPECT_FALSE(read(kind.folder, "pending", id)) << id;
        }
        EXPECT_EQ(read(kind.folder, "pending", "V"), proposal("V", 100));
        EXPECT_EQ(read(kind.folder, "pending", "B"), record(kind.folder, "B", 50));
        EXPECT_EQ(Files::read(folder(kind.folder, "pending") / "D.json"), "{\"id\":\"D\"}");
        // Counted instead of comparing the whole list, since check looks at the other kinds too
        // and may add their calls to the same recorder.
        EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), kind.shown), 1);
        EXPECT_EQ(liveOne(kind.folder), "B");
        // The one that did not decode is noted, as a document that could not be read is.
        const std::vector<VantorStore::Action> notes = setAsideNotes();
        // One new note, for U: A decoded, V is still live and D could not be dated, so none of
        // them adds one. This is an ASSERT because front() on an empty vector is undefined.
        ASSERT_EQ(notes.size(), logged + 1);
        EXPECT_EQ(notes.front().name, "U.json");
        EXPECT_EQ(notes.front().detail, "could not be decoded; filed whole as expired");
    }
}

TEST(AgentRequests, AProposalIsExpiredOnlyAfterFifteenMinutes) {
    // Exactly 900 seconds old is still live. The pass at ago(-1) sees an age of 901 and expires
    // it. The exact call lists below also need a store with no other live uninstall proposal,
    // since that one would be shown as well.
    file("uninstalls", record("uninstalls", "edge", 900));
    Recorder recorder;
    AgentRequests requests(recorder.seam());
    requests.checkUninstallRequests(now);
    EXPECT_TRUE(read("uninstalls", "pending", "edge"));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"uninstallWindow.show"});

    requests.checkUninstallRequests(ago(-1));
    EXPECT_FALSE(read("uninstalls", "pending", "edge"));
    EXPECT_EQ(read("uninstalls", "done", "edge").value()["status"], "expired");
    EXPECT_EQ(recorder.calls.size(), 1u);  // nothing left to show
}

// Cleanup proposals are read as the cleanup records they are: only a file named by its
// record's UUID counts.
TEST(AgentRequests, CleanupProposalsExpireAsRecordsAndTheOldestLiveOneIsShown) {
    CleanupSuggestion stale = CleanupSuggestion::make("old", {"npm-cache"});
    // The two ages sit one second either side of the 900-second limit, so 901 expires and 899
    // stays.
    stale.created = ago(901);
    CleanupSuggestion live = CleanupSuggestion::make("new", {"pip-cache"});
    live.created = ago(899);
    VantorStore::addCleanup(stale);
    VantorStore::addCleanup(live);
    file("cleanups", proposal("A", 1000));  // not a UUID: never read, never moved

    Recorder recorder;
    AgentRequests requests(recorder.seam());
    requests.checkCleanupRequests(now);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"cleanupWindow.show"});
    std::optional<CleanupSuggestion> expired = VantorStore::cleanup(stale.id);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, "expired");
    // Expiry is not an answer, so the time of the answer must stay unset even though the status
    // has changed.
    EXPECT_FALSE(expired->answeredAt);
    EXPECT_EQ(VantorStore::cleanup(live.id), live);
    EXPECT_TRUE(read("cleanups", "pending", "A"));
}

TEST(AgentRequests, MovesAreLookedAtAtMostEveryThirtySeconds) {
    Recorder recorder;
    AgentRequests requests(recorder.seam());
    // A pass over no proposals still starts the 30-second interval. The stale file added next is
    // therefore left alone at 29 seconds and filed at 30, and the two watch calls show that the
    // middle pass did nothing.
    requests.checkMoveRequests(now);
    file("moves", proposal("late", 1000));
    requests.checkMoveRequests(ago(-29));
    EXPECT_TRUE(read("moves", "pending", "late"));
    requests.checkMoveRequests(ago(-30));
    EXPECT_TRUE(read("moves", "done", "late"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"relocation.watch", "relocation.watch"}));
}

TEST(AgentRequests, AScanRequestNotStartedInTenMinutesGetsTheErrorAnswer) {
    // The limit is 600 seconds: at 601 the request gets the error as its answer, at 599 it stays
    // pending for the next pass.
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
    // The runner stores the scan and its answer callback instead of running them, so the test
    // decides when a scan finishes and can look at the state in between.
    AgentRequests requests(recorder.seam(), [&](auto scan, auto answer) { running.emplace_back(scan, answer); });

    requests.checkScanRequests(now);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(requests.scanningForAI());
    requests.checkScanRequests(now);  // the first is still under way
    EXPECT_EQ(running.size(), 1u);

    // Runs the stored scan and hands its report to the callback, as a real runner would on
    // completion. This clears the scanning flag, writes the answer and removes the pending file;
    // until then a further pass starts nothing, so B has to wait for the pass after it.
    running[0].second(running[0].first());
    EXPECT_FALSE(requests.scanningForAI());
    const json answer = json::parse(VantorStore::scanResult("A").value());
    EXPECT_EQ(answer["scanned"]["path"], scanned.path().string());
    EXPECT_EQ(answer["complete"], true);
    EXPECT_FALSE(Files::exists(folder("scans", "pending") / "A.json"));

    requests.checkScanRequests(now);
    EXPECT_EQ(running.size(), 2u);
    // With a runner supplied, the scan goes to it and the "diskUsage.scan" call of the test above
    // is not made.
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
    // 61 seconds after the first look the failures are examined again, but their state is the
    // same, so no second offer is made. At 100 just 39 seconds have passed since this look and the
    // removed folder goes unnoticed; at 200 it is seen and offered.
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
    file("uninstalls", proposal("old", 1000));
    file("uninstalls", proposal("new", 10));
    VantorStore::addScan(VantorStore::ScanRequest{"scan", ago(601), std::nullopt, std::nullopt});

    Monitor::Options o;
    // The monitor gets the fixed clock, so the ages of 1000, 10 and 601 seconds are judged against
    // the same instant they were built from.
    o.now = [] { return now; };
    o.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = now;
        return s;
    };
    o.extrasReaders = quietExtrasReaders();
    Monitor monitor(std::move(o));
    // Waits for a snapshot and for sampling to end, so the pass is over before its files are read.
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));

    EXPECT_EQ(read("uninstalls", "done", "old").value()["status"], "expired");
    EXPECT_EQ(read("uninstalls", "pending", "new"), proposal("new", 10));
    EXPECT_EQ(VantorStore::scanResult("scan"), R"({"error":"expired before Tavrin Kelvane got to it"})");
    monitor.willTerminate();
}

TEST(AgentRequests, TheMonitorPublishesTheMovedFoldersWhoseDiskIsAway) {
    TestFolder box;
    // Creates the target folder of the second record alone. The first record points into "gone",
    // which never exists, and that makes its disk count as away.
    fs::create_directories(box / "disk/.cache/pip");
    const Relocation::Record away{"npm-cache", "npm", (box / "home/.npm").string(), (box / "gone/.npm").string(),
                                  "Backup", 1 << 30, now, false, false};
    const Relocation::Record here{"pip-cache", "pip", (box / "home/.cache/pip").string(),
                                  (box / "disk/.cache/pip").string(), "Backup", 1 << 20, now, false, false};
    Relocation::saveRecords({away, here});

    Monitor monitor(quietMonitor());
    std::vector<Monitor::Published> published;
    // Connected before the event loop is pumped, so that the announcement of the first pass is
    // recorded.
    QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) { published.push_back(which); });
    ASSERT_TRUE(pumpUntil([&] { return !monitor.movedAway().empty(); }));
    EXPECT_EQ(monitor.movedAway(), std::vector<Relocation::Record>{away});
    // Other values may be published in the same run, so this counts the one that matters: the
    // change is announced once, not on every pass.
    EXPECT_EQ(std::count(published.begin(), published.end(), Monitor::Published::movedAway), 1);
    monitor.willTerminate();
}

}  // namespace
}  // namespace agentRequestsTest
