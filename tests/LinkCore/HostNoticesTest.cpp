/*
 * Runs HostNotices with its inputs and its outgoing posts replaced by callbacks that the fixture
 * controls. A test pairs phones, registers what each wants to hear about, fills the fake inputs
 * and calls a check; the fake transport then records which token got which kind. Callbacks and
 * tests share the fixture's lists under one mutex, since build polling runs on its own thread.
 * Several tests repeat a call to show that the same event is not told again. The project keys are
 * tested alone, without the fixture.
 */
#include "PushStoreFixture.hpp"

#include "LinkCore/HostNotices.hpp"
#include "TermCore/Host/Waiting.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace hostNoticesTest {
namespace {

struct Posted {
    std::string kind;
    std::string token;
};

class HostNoticesTest : public PushStoreTest {
protected:
    // Notices whose posts are recorded and answered 200 at once.
    std::unique_ptr<HostNotices> notices(std::optional<VantorSnapshot>& snapshot) {
        HostNotices::Seams s;
        // The snapshot is captured by reference so that a test can change it between checks. It
        // must outlive the returned object, so the tests declare it first.
        s.snapshot = [&snapshot] { return snapshot; };
        s.lowDiskGB = [] { return 15.0; };
        s.remoteFolder = remote.path();
        s.transport = [this](std::vector<PushNotifier::Request> requests, PushNotifier::Answered answered) {
            for (std::size_t i = 0; i < requests.size(); ++i) {
                // Each body must carry kind and device as readable fields; at() throws when one is
                // missing.
                nlohmann::json body = nlohmann::json::parse(requests[i].body);
                {
                    std::lock_guard lock(m);
                    posted.push_back({body.at("kind"), body.at("device")});
                    bodies.push_back(body);
                }
                // Called outside the lock, so that whatever HostNotices does on an answer can call
                // back into these lambdas without deadlocking on m.
                answered(i, 200);
            }
        };
        s.rules.macName = [] { return std::string("Studio"); };
        s.disks.stateFile = remote / "disk-health.json";
        s.aiState = remote / "ai-push.json";
        s.history = [this](Date) {
            std::lock_guard lock(m);
            return records;
        };
        s.queueShown = [](Date) { return std::int64_t{0}; };
        s.refreshQuotas = [] {};
        s.activities = [this](Date) {
            std::lock_guard lock(m);
            return activities;
        };
        s.watches = [this](Date) {
            std::lock_guard lock(m);
            return watches;
        };
        // Returns polled rather than watches, which lets a test make a build change state between
        // the stored list and the poll. The count shows how many polls ran.
        s.pollWatches = [this](Date) {
            std::lock_guard lock(m);
            ++polls;
            return polled;
        };
        return std::make_unique<HostNotices>(s);
    }
    std::vector<Posted> taken() {
        std::lock_guard lock(m);
        // Empties the list, so each call gives just the posts made since the last one.
        return std::exchange(posted, {});
    }
    std::mutex m;
    std::vector<Posted> posted;
    std::vector<nlohmann::json> bodies;
    std::vector<QueueRecord> records;
    std::vector<NotchActivity> activities;
    std::vector<TestFlightWatch> watches, polled;
    int polls = 0;
};

VantorSnapshot loaded(LoadLevel level, std::int64_t freeBytes) {
    VantorSnapshot s;
    s.assessment.level = level;
    s.assessment.reasons = {"CPU at 100 % for 10 minutes"};
    // 500 GiB in size; the tests pass 3 GiB free, well under the limit of 15 set in notices().
    s.metrics.volumes = {{"/", "root", 500ll << 30, freeBytes}};
    return s;
}

TEST_F(HostNoticesTest, TheMinuteCheckPushesOverloadAndLowDiskToTheDevicesThatAskedOnce) {
    Phone loadOnly, diskOnly;
    pair({&loadOnly, &diskOnly});
    RemotePushRegistration l = loadOnly.registration("t-load");
    l.load = true;
    RemotePushRegistration d = diskOnly.registration("t-disk");
    d.disk = true;
    PushNotifier::registerDevice(l, loadOnly.id());
    PushNotifier::registerDevice(d, diskOnly.id());

    // Both conditions hold at once, yet each phone hears only of the one it registered for. Load
    // is posted before disk, and both posts are made before check() returns.
    std::optional<VantorSnapshot> snapshot = loaded(LoadLevel::critical, 3ll << 30);
    auto n = notices(snapshot);
    n->check();
    std::vector<Posted> first = taken();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].kind, "load");
    EXPECT_EQ(first[0].token, "t-load");
    EXPECT_EQ(first[1].kind, "disk");
    EXPECT_EQ(first[1].token, "t-disk");
    n->check();  // within the rules' intervals
    EXPECT_TRUE(taken().empty());

    snapshot.reset();  // no fresh snapshot
    n->check();
    EXPECT_TRUE(taken().empty());
}

TEST_F(HostNoticesTest, NothingIsCheckedWhileRemoteAccessIsOff) {
    Phone p;
    pair({&p});
    RemotePushRegistration r = p.registration("t");
    r.load = true;
    PushNotifier::registerDevice(r, p.id());
    // The same snapshot and load setting bring a post in the test above, so this switch alone
    // explains the silence.
    RemoteIdentity::setEnabled(false);
    std::optional<VantorSnapshot> snapshot = loaded(LoadLevel::critical, 3ll << 30);
    notices(snapshot)->check();
    EXPECT_TRUE(taken().empty());
}

TEST_F(HostNoticesTest, ACommandThatEndedGoesToTheDevicesThatWantCommandsOfItsLength) {
    Phone quick, patient;
    pair({&quick, &patient});
    RemotePushRegistration q = quick.registration("t-quick");
    q.commands = true;
    RemotePushRegistration p = patient.registration("t-patient");
    p.commands = true;
    // The command below ran 61 s, which passes the first phone's default limit but not 5 minutes.
    p.commandMinutes = 5;
    PushNotifier::registerDevice(q, quick.id());
    PushNotifier::registerDevice(p, patient.id());
    std::optional<VantorSnapshot> none;
    auto n = notices(none);
    n->commandFinished({"s-1", "zsh", std::string("sleep 61; false"), 1, 61});
    std::vector<Posted> sent = taken();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "command");
    EXPECT_EQ(sent[0].token, "t-quick");
}

TEST_F(HostNoticesTest, AFailedQueueJobAfterTheStartIsPushedToTheDevicesThatWantFailures) {
    Phone wants, not_;
    pair({&wants, &not_});
    RemotePushRegistration w = wants.registration("t-ai");
    w.aiFailed = true;
    PushNotifier::registerDevice(w, wants.id());
    PushNotifier::registerDevice(not_.registration("t-none"), not_.id());
    std::optional<VantorSnapshot> none;
    auto n = notices(none);
    n->checkAI();  // the first look only sets where the history starts
    QueueRecord failed;
    failed.id = "j1";
    failed.label = "false";
    // Ended after the first checkAI(), so it lies past the point where that call set the start of
    // the history.
    failed.ended = Clock::now();
    failed.result = QueueRecord::Result::failed;
    failed.status = 1;
    {
        std::lock_guard lock(m);
        records = {failed};
    }
    n->checkAI();
    std::vector<Posted> sent = taken();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "job");
    EXPECT_EQ(sent[0].token, "t-ai");
}

TEST_F(HostNoticesTest, AnEndedScriptAndAPolledBuildGoToTheDevicesThatAskedOnce) {
    Phone failures, builds;
    pair({&failures, &builds});
    RemotePushRegistration f = failures.registration("t-failed");
    f.aiFailed = true;
    PushNotifier::registerDevice(f, failures.id());
    RemotePushRegistration b = builds.registration("t-builds");
    b.testflight = true;
    PushNotifier::registerDevice(b, builds.id());
    NotchActivity script;
    script.id = "deploy";
    script.title = "Deploy";
    script.state = NotchActivity::State::failed;
    script.updated = Clock::now();
    TestFlightWatch watch;
    watch.bundleID = "com.example.app";
    watch.name = "App";
    watch.state = TestFlightWatch::State::processing;
    // The stored watch still says processing and only the poll says ready, so the build notice
    // depends on the poll's result.
    TestFlightWatch ready = watch;
    ready.state = TestFlightWatch::State::ready;
    ready.ended = Clock::now();
    {
        std::lock_guard lock(m);
        activities = {script};
        watches = {watch};
        polled = {ready};
    }
    std::optional<VantorSnapshot> none;
    auto n = notices(none);
    // Unlike a job in the queue history, a script that failed is told on the very first look.
    n->checkAI();
    // Collects across several reads because taken() empties the list, and sorts because the build
    // post comes from the polling thread and may land before or after the script's.
    auto told = [&](std::size_t count) {
        std::vector<std::string> sent;
        waitFor([&] {
            for (const Posted& p : taken()) sent.push_back(p.kind + " " + p.token);
            return sent.size() >= count;
        }, 20);
        std::sort(sent.begin(), sent.end());
        return sent;
    };
    EXPECT_EQ(told(2), (std::vector<std::string>{"build t-builds", "script t-failed"}));

    // Seen once: the next look polls again, one poll at a time, and tells nothing new.
    auto pollsMade = [&] {
        std::lock_guard lock(m);
        return polls;
    };
    ASSERT_TRUE(waitFor([&] { return pollsMade() == 1; }, 20));
    // checkAI() is repeated because a call made while the first poll is still finishing starts no
    // new one.
    ASSERT_TRUE(waitFor([&] {
        n->checkAI();
        return pollsMade() == 2;
    }, 20));
    n.reset();  // the poll's thread is joined
    EXPECT_TRUE(taken().empty());
}

TEST_F(HostNoticesTest, WithNothingElseUnfinishedTheLiveActivityShowsTheRunningNotchLineWithAPercent) {
    Phone phone;
    pair({&phone});
    registerLive(phone, "start-1");
    NotchActivity build;
    build.id = "build";
    build.title = "Building the archive";
    // The percent and the future expiry make this a running line. The three live sources below are
    // empty, so it is the one thing left to show.
    build.percent = 40;
    build.started = build.updated = Clock::now();
    build.expires = Clock::now() + std::chrono::hours(1);
    {
        std::lock_guard lock(m);
        activities = {build};
    }
    std::optional<VantorSnapshot> none;
    auto n = notices(none);
    n->startLive({[] { return std::vector<LiveProgressItem>{}; },
                  [] { return std::vector<std::pair<std::string, LiveProgressItem>>{}; },
                  [] { return std::vector<QuilloTerminal>{}; }});
    n->checkLive();
    // Declared after n, so the lock is released before n is destroyed and its callbacks can still
    // take m.
    std::lock_guard lock(m);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].value("event", ""), "start");
    // The content travels sealed, so it has to be opened with the phone's own key before it can be
    // checked.
    std::optional<LiveProgress> shown = openSealedLiveProgress(bodies[0].value("payload", ""), phone.pushKey);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->items.size(), 1u);
    EXPECT_EQ(shown->items[0].kind, "script");
    EXPECT_EQ(shown->items[0].title, "Building the archive");
}

TEST_F(HostNoticesTest, AScreenViewerIsToldToTheOtherDevicesOnce) {
    Phone viewer, other;
    pair({&viewer, &other});
    for (auto [phone, token] : {std::pair{&viewer, "t-viewer"}, std::pair{&other, "t-other"}}) {
        RemotePushRegistration r = phone->registration(token);
        // Both phones ask for the notice, so it is the viewer's token passed to screenOpened()
        // that keeps t-viewer out. The repeated call must not post again.
        r.screenViewed = true;
        PushNotifier::registerDevice(r, phone->id());
    }
    std::optional<VantorSnapshot> none;
    auto n = notices(none);
    n->screenOpened("Anna's phone", std::string("t-viewer"));
    n->screenOpened("Anna's phone", std::string("t-viewer"));
    std::vector<Posted> sent = taken();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "screen");
    EXPECT_EQ(sent[0].token, "t-other");
}

TEST(HostNoticesKeys, OnlyBlockedClaudeTerminalsAtATopLevelAddressWithAFolderCount) {
    TestFolder home;
    std::filesystem::create_directories(home / "src/my app");
    std::filesystem::create_directory_symlink(home / "src/my app", home / "link");
    auto terminal = [](std::string address, std::string agent, std::string state, std::optional<std::string> cwd) {
        QuilloTerminal t;
        t.address = std::move(address);
        t.agent = std::move(agent);
        t.state = std::move(state);
        t.cwd = std::move(cwd);
        return t;
    };
    const std::string key = HostNotices::projectKey((home / "src/my app").string());
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"), std::string::npos);
    EXPECT_EQ(HostNotices::projectKey((home / "link").string()), key);  // the link resolved
    // As the live-session scanner names the folder: one "-" for each character, not each byte.
    std::filesystem::create_directories(home / "Проекты" / "café");
    // One hyphen stands for each separator and each letter outside the set: seven for the Cyrillic
    // name, though it takes 14 bytes in UTF-8, and one for é.
    EXPECT_EQ(HostNotices::projectKey((home / "Проекты" / "café").string()),
              HostNotices::projectKey(home.path().string()) + "-" + std::string(7, '-') + "-caf-");
    // Claude-Code matches in spite of its capitals and suffix, and its link resolves to the same
    // key as the real folder. Only w1 meets every condition.
    const std::set<std::string> keys = HostNotices::blockedKeys({
        terminal("w1", "Claude-Code", "blocked", (home / "link").string()),
        terminal("w/2", "claude", "blocked", "/tmp"),          // not top level
        terminal("w3", "codex", "blocked", "/tmp"),            // not Claude
        terminal("w4", "claude", "working", "/tmp"),           // not blocked
        terminal("w5", "claude", "blocked", std::nullopt),     // no folder
    });
    EXPECT_EQ(keys, std::set<std::string>{key});
}

}  // namespace
}  // namespace hostNoticesTest
