#include "Platform/ProcessSpawn.hpp"
#include "Platform/Files.hpp"
#include "Platform/Signatures.hpp"
#include "TermCore/Runners/RunnerCapabilities.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "TermCore/Runners/RunnerHostEnd.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "TermCore/Runners/RunnerWorkFolders.hpp"
#include "HostedRunner.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace runnerHostTest {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Output {
    std::mutex mutex;
    std::string out, err;
    RunnerJobHandlers handlers() {
        return {[this](std::string_view b) { add(out, b); }, [this](std::string_view b) { add(err, b); }, {}, {}};
    }
    void add(std::string& to, std::string_view b) {
        std::lock_guard lock(mutex);
        to += b;
    }
};

// A sending machine's work copy and results folder.
struct Sender {
    TestFolder top;
    fs::path work = top.path() / "copy";
    fs::path results = top.path() / "results";
    Sender() {
        fs::create_directories(work / "sub");
        std::ofstream(work / "a.txt") << "alpha";
        std::ofstream(work / "sub" / "b.txt") << "beta";
        fs::create_symlink("a.txt", work / "l");
    }
    std::vector<std::string> files() const { return {"a.txt", "sub/b.txt", "l"}; }
};

RunnerJobStart startOf(std::string id, std::string repoKey, std::vector<RunnerManifestEntry> manifest = {}) {
    RunnerJobStart s;
    s.id = std::move(id);
    s.label = "build";
    s.command = "true";
    s.repoKey = std::move(repoKey);
    s.manifest = std::move(manifest);
    return s;
}

// Sends `start` and, once its files are asked for, says they are all sent.
bool sendJob(RawSender& sender, const RunnerJobStart& start) {
    sender.send(RemoteOp::jobStart, start);
    if (!sender.next(RemoteOp::jobNeed)) return false;
    sender.send(RemoteOp::jobSent, RunnerJobRef{start.id, {}, {}});
    return true;
}

TEST(RunnerHost, RunsASentJobAndAsksOnlyForWhatChangedTheNextTime) {
    TestFolder root;
    HostedRunner hosted(root.path() / "runner");
    Sender sender;
    RunnerClient client(hosted.target(), Crypto::X25519Key::generate(), std::nullopt, "A");
    RunnerRequest request{"J-1", "build",
                          "cat a.txt sub/b.txt; readlink l; echo warn >&2; mkdir -p out; "
                          "printf '%s' \"$TAVVAN_GUEST\" > out/r.txt; echo changed > sub/b.txt; exit 3",
                          60, {"out/r.txt"}, "repo"};
    Output seen;
    RunnerJobResult r = client.run(request, sender.work, sender.files(), sender.results / "J-1", seen.handlers());
    EXPECT_EQ(r.outcome, RunnerOutcome::failed) << r.reason.value_or("");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(seen.out, "alphabetaa.txt\n");
    EXPECT_EQ(seen.err, "warn\n");
    EXPECT_EQ(r.changed, std::vector<std::string>{"sub/b.txt"});
    EXPECT_EQ(r.artifacts, std::vector<std::string>{"out/r.txt"});
    EXPECT_EQ(readAll(sender.results / "J-1" / "out" / "r.txt"), "Office");
    EXPECT_EQ(client.sentCount(), 3);

    // The same copy again: only the file the job changed travels.
    request.id = "J-2";
    request.command = "cat sub/b.txt";
    request.artifacts = {};
    Output again;
    r = client.run(request, sender.work, sender.files(), sender.results / "J-2", again.handlers());
    EXPECT_EQ(r.outcome, RunnerOutcome::done) << r.reason.value_or("");
    EXPECT_EQ(again.out, "beta");
    EXPECT_EQ(client.sentCount(), 1);
}

TEST(RunnerHost, RefusesABadStartWithTheFirstReasonAndWritesNothing) {
    TestFolder root;
    HostedRunner hosted(root.path() / "runner");
    RawSender sender(hosted.target());
    const RunnerManifestEntry file{"a.txt", 1, 0100644, std::string(64, '0')};
    auto entry = [&](std::string path) {
        RunnerManifestEntry e = file;
        e.path = std::move(path);
        return e;
    };
    struct Case {
        RunnerJobStart start;
        std::string reason;
    };
    const std::vector<Case> cases{
        {startOf("a/b", std::string(101, 'k')), "bad job id"},
        {startOf("J-1", std::string(101, 'k')), "bad repository key"},
        {startOf("J-1", ".hidden"), "bad repository key"},
        {startOf("J-1", "a/b"), "bad repository key"},
        {startOf("J-1", "repo", {entry("../x")}), "bad path in the manifest: ../x"},
        {startOf("J-1", "repo", {entry("/x")}), "bad path in the manifest: /x"},
        {startOf("J-1", "repo", {entry("a/.git/hooks/x")}), "bad path in the manifest: a/.git/hooks/x"},
        {startOf("J-1", "repo", {file, entry("a.txt")}), "bad path in the manifest: a.txt"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sender.send(RemoteOp::jobStart, cases[i].start);
        std::optional<Term::TermMessage> answer = sender.next(RemoteOp::jobRefused, i);
        ASSERT_TRUE(answer) << cases[i].reason;
        auto refused = RemotePayload::payload<RunnerJobRefused>(*answer);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->reason, cases[i].reason);
    }
    EXPECT_FALSE(fs::exists(root.path() / "runner"));

    // A .git component only counts whole.
    sender.send(RemoteOp::jobStart, startOf("J-2", "repo", {entry("a/.github/x")}));
    EXPECT_TRUE(sender.next(RemoteOp::jobNeed));
}

TEST(RunnerHost, AnswersEveryRunnerMessageOfADeviceNotAllowedWithNotAllowed) {
    TestFolder root;
    RunnerHost::Seams seams = testSeams();
    seams.permitted = [](const std::string&) { return false; };
    HostedRunner hosted(root.path() / "runner", seams);
    RawSender sender(hosted.target());
    sender.send(RemoteOp::runnerOffer, RunnerJobRef{"x", {}, {}});
    sender.send(RemoteOp::jobStart, startOf("J-1", "repo"));
    std::optional<Term::TermMessage> first = sender.next(RemoteOp::error, 0), second = sender.next(RemoteOp::error, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->session, "runner.offer");
    EXPECT_EQ(first->error, "not allowed");
    EXPECT_EQ(second->session, "job.start");
    EXPECT_EQ(second->error, "not allowed");
}

TEST(RunnerHost, EndsARunningJobWhoseLeaseRanOutButNotBefore) {
    TestFolder root;
    auto clock = std::make_shared<std::atomic<double>>(1000);
    RunnerHost::Seams seams = testSeams();
    seams.clock = [clock] { return clock->load(); };
    RunnerHost::Timing timing;
    timing.check = 0.05;
    timing.killGrace = 0.5;
    HostedRunner hosted(root.path() / "runner", seams, timing);
    RawSender sender(hosted.target());
    RunnerJobStart start = startOf("J-1", "repo");
    start.command = "echo up; exec sleep 1000";
    ASSERT_TRUE(sendJob(sender, start));
    ASSERT_TRUE(sender.next(RemoteOp::jobStarted));
    ASSERT_TRUE(sender.waitForOutput());

    ASSERT_EQ(GuestJobs::all().size(), 1u);

    *clock = 1060;  // 60 s of silence: still within the lease
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // ten ticks
    EXPECT_EQ(GuestJobs::all().size(), 1u);

    *clock = 1061;
    ASSERT_TRUE(sender.waitFor([] { return GuestJobs::all().empty(); }));
    // The link was let go with the lease; the end waits for the sender to come back.
    sender.send(RemoteOp::jobAttach, RunnerJobAttach{"J-1", 3, 0});
    std::optional<Term::TermMessage> end = sender.next(RemoteOp::jobExit);
    ASSERT_TRUE(end);
    auto exit = RemotePayload::payload<RunnerJobExit>(*end);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->id, "J-1");
    EXPECT_EQ(exit->outcome, RunnerOutcome::lost);
    EXPECT_EQ(exit->reason, "no lease from the host for 60 s");
    EXPECT_FALSE(exit->status);
}

TEST(RunnerHost, EndsWhenTheJobLeavesAPipeOrADeviceLinkWhereItsFilesWere) {
    TestFolder root;
    HostedRunner hosted(root.path() / "runner");
    Sender sender;
    RunnerClient client(hosted.target(), Crypto::X25519Key::generate(), std::nullopt, "A");
    RunnerRequest request{"J-1", "build", "rm a.txt && mkfifo a.txt && rm sub/b.txt && ln -s /dev/zero sub/b.txt", 60, {},
                          "repo"};
    Output seen;
    RunnerJobResult r = client.run(request, sender.work, sender.files(), sender.results / "J-1", seen.handlers());
    EXPECT_EQ(r.outcome, RunnerOutcome::done) << r.reason.value_or("");
    EXPECT_EQ(r.changed, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
}

TEST(RunnerHost, EndsAJobWhoseFilesBreakTheRules) {
    TestFolder root;
    HostedRunner hosted(root.path() / "runner");
    RawSender sender(hosted.target());
    const std::string bytes = "x";
    struct Case {
        std::function<void(const std::string& id)> send;
        std::string reason;
    };
    auto file = [&](std::string path, std::int64_t size, std::optional<std::string> link = std::nullopt) {
        return [&sender, path, size, link](const std::string& id) {
            sender.send(RemoteOp::jobFile, RunnerJobFile{id, "job:" + id + ":in", path, size, 0100644, link, std::nullopt});
        };
    };
    const std::vector<Case> cases{
        {file("b.txt", 1), "b.txt was not asked for"},
        {file("a.txt", 2), "a.txt: size or mode differs from the manifest"},
        {[&](const std::string& id) { sender.sendBytes("job:" + id + ":in", "x"); }, "bytes without a file"},
        {[&](const std::string& id) {
             file("a.txt", 1)(id);
             sender.sendBytes("job:" + id + ":in", "y");  // not the manifest's byte
         },
         "a.txt: the SHA-256 differs from the manifest"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string id = "J-" + std::to_string(i);
        sender.send(RemoteOp::jobStart, startOf(id, "repo", {{"a.txt", 1, 0100644, Crypto::sha256Hex(bytes)}}));
        ASSERT_TRUE(sender.next(RemoteOp::jobNeed, i));
        cases[i].send(id);
        std::optional<Term::TermMessage> end = sender.next(RemoteOp::jobExit, i);
        ASSERT_TRUE(end) << cases[i].reason;
        auto exit = RemotePayload::payload<RunnerJobExit>(*end);
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->outcome, RunnerOutcome::refused);
        EXPECT_EQ(exit->reason, cases[i].reason);
    }
    for (const auto& entry : fs::recursive_directory_iterator(root.path() / "runner"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".qv-")) << entry.path();
}

TEST(RunnerHost, StoppingEndsTheRunningJobWithExactlyOneExit) {
    TestFolder root;
    HostedRunner hosted(root.path() / "runner");
    RawSender sender(hosted.target());
    RunnerJobStart start = startOf("J-1", "repo");
    start.command = "echo up; sleep 1000";
    sender.send(RemoteOp::jobStart, start);
    ASSERT_TRUE(sender.next(RemoteOp::jobNeed));
    sender.send(RemoteOp::jobSent, RunnerJobRef{"J-1", {}, {}});
    ASSERT_TRUE(sender.waitForOutput());
    hosted.host->stop(2.0);
    std::optional<Term::TermMessage> end = sender.next(RemoteOp::jobExit);
    ASSERT_TRUE(end);
    auto exit = RemotePayload::payload<RunnerJobExit>(*end);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->outcome, RunnerOutcome::owner);
    EXPECT_EQ(exit->reason, "Tavrin Kelvane on this Mac is stopping");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a second exit would follow at once
    std::size_t exits = 0;
    for (const Term::TermFrame& f : sender.frames())
        exits += f.kind == Term::TermFrame::Kind::control && f.message.op == RemoteOp::jobExit;
    EXPECT_EQ(exits, 1u);
    EXPECT_TRUE(GuestJobs::all().empty());
}

TEST(RunnerHost, OffersWhatThisMachineHasAndProbesOnceInTenMinutes) {
    TestFolder root;
    auto probes = std::make_shared<std::atomic<int>>(0);
    auto free = std::make_shared<std::atomic<bool>>(true);
    RunnerHost::Seams seams = testSeams();
    seams.capabilities = [probes] {
        ++*probes;
        return std::vector<std::string>{"node", "python3"};
    };
    seams.lendInputs = [free, away = seams.lendInputs] {
        LendInputs inputs = away();
        inputs.onAC = *free;
        return inputs;
    };
    seams.guestCeilingMB = [] { return std::int64_t{6144}; };
    HostedRunner hosted(root.path() / "runner", seams);
    RawSender sender(hosted.target());
    for (std::size_t i = 0; i < 2; ++i) {
        sender.send(RemoteOp::runnerOffer, RunnerJobRef{"", {}, {}});
        std::optional<Term::TermMessage> answer = sender.next(RemoteOp::runnerOffer, i);
        ASSERT_TRUE(answer);
        auto offer = RemotePayload::payload<RunnerOfferReply>(*answer);
        ASSERT_TRUE(offer);
        EXPECT_TRUE(offer->free);
        EXPECT_EQ(offer->reason, "free");
        EXPECT_EQ(offer->name, "B");
        EXPECT_EQ(offer->capabilities, (std::vector<std::string>{"node", "python3"}));
        EXPECT_EQ(offer->guestCeilingMB, 6144);
    }
    EXPECT_EQ(*probes, 1);
    *free = false;
    sender.send(RemoteOp::jobStart, startOf("J-1", "repo"));
    std::optional<Term::TermMessage> refused = sender.next(RemoteOp::jobRefused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(RemotePayload::payload<RunnerJobRefused>(*refused)->reason, "not free: onBattery");
}

// The machine has a full Xcode with an iOS runtime, as its stand-ins for xcode-select and xcrun
// say; the simulator service's health, as other processes stored it, decides whether the
// simulator is offered.
TEST(RunnerHost, OffersNoSimulatorForTenMinutesAfterItsServiceWasFoundNotAnswering) {
    TestFolder root;
    const fs::path bin = root.path() / "bin";
    fs::create_directories(bin);
    const std::map<std::string, std::string> standIns{
        {"xcode-select", "/Applications/Xcode.app/Contents/Developer\\n"},
        {"xcrun", "== Runtimes ==\\niOS 17.5 (17.5 - 21F79) - com.apple.CoreSimulator.SimRuntime.iOS-17-5\\n"}};
    for (const auto& [name, output] : standIns) {
        std::ofstream(bin / name) << "#!/bin/sh\nprintf '" << output << "'\n";
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    const Date now = Clock::fromSecondsSince1970(1'800'000'000);
    RunnerHost::Seams seams = testSeams();
    seams.capabilities = RunnerCapabilities::probe;
    seams.now = [now] { return now; };
    HostedRunner hosted(root.path() / "runner", seams);
    RawSender sender(hosted.target());
    struct Case {
        std::optional<SimHealth::State> state;  // none: no record
        int secondsAgo;
        bool simulator;
    };
    const std::vector<Case> cases{
        {std::nullopt, 0, true},
        {SimHealth::State::notResponding, 60, false},
        {SimHealth::State::notResponding, 599, false},
        {SimHealth::State::notResponding, 600, true},
        {SimHealth::State::unavailable, 60, true},
        {SimHealth::State::ok, 60, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << (c.state ? rawValue(*c.state) : "no record") << " " << c.secondsAgo << " s ago");
        fs::remove(VantorStore::directory() / "sim-health.json");
        if (c.state) {
            SimHealth health;
            health.state = *c.state;
            health.since = health.checked = now - std::chrono::seconds(c.secondsAgo);
            health.save();
        }
        sender.send(RemoteOp::runnerOffer, RunnerJobRef{"", {}, {}});
        std::optional<Term::TermMessage> answer = sender.next(RemoteOp::runnerOffer, i);
        ASSERT_TRUE(answer);
        auto offer = RemotePayload::payload<RunnerOfferReply>(*answer);
        ASSERT_TRUE(offer);
        const std::vector<std::string>& caps = offer->capabilities;
        EXPECT_NE(std::find(caps.begin(), caps.end(), "xcode"), caps.end());
        EXPECT_EQ(std::find(caps.begin(), caps.end(), "simulator") != caps.end(), c.simulator);
    }
}

// scripts/install-deps installs node and python3: the machine's own login shell finds both,
// whichever shell that is (dash answers `command -v` for its first name only).
TEST(RunnerCapabilities, TheProbeFindsEachProgramOnItsOwn) {
    const std::vector<std::string> found = RunnerCapabilities::probe();
    EXPECT_NE(std::find(found.begin(), found.end(), "node"), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "python3"), found.end());
}

TEST(RunnerCapabilities, ListsWhatTheProgramsFound) {
    struct Case {
        std::optional<std::string> commands, developer, runtimes;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"/usr/bin/python3\n/usr/local/bin/node\n", std::nullopt, std::nullopt, {"node", "python3"}},
        {"swift\n", "/Applications/Xcode.app/Contents/Developer\n", "== Runtimes ==\niOS 17.0 (17.0)\n",
         {"swift", "xcode", "simulator"}},
        {std::nullopt, "/Library/Developer/CommandLineTools\n", "iOS 17.0\n", {}},
        {"", "/Applications/Xcode.app/Contents/Developer\n", std::nullopt, {"xcode"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunnerCapabilities::fromOutputs(c.commands, c.developer, c.runtimes), c.words) << c.commands.value_or("-");
}

// A host whose look comes at every tick, with the owner's presence and the job's memory
// set by the test.
struct Supervised {
    TestFolder root;
    std::shared_ptr<std::atomic<bool>> ownerBack = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::uint64_t>> held = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(1000);
    std::shared_ptr<std::atomic<double>> lastInput = std::make_shared<std::atomic<double>>(-1e6);
    std::shared_ptr<std::atomic<bool>> input = std::make_shared<std::atomic<bool>>(false);  // the owner's, now
    std::shared_ptr<std::atomic<int>> looks = std::make_shared<std::atomic<int>>(0);  // readings taken
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);  // times `input` was read
    // Some program keeps the display awake; one outside the guest jobs' processes.
    std::shared_ptr<std::atomic<bool>> display = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> otherDisplay = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::mutex> guestsLock = std::make_shared<std::mutex>();
    std::shared_ptr<std::set<std::int32_t>> guests = std::make_shared<std::set<std::int32_t>>();  // last left out
    std::unique_ptr<HostedRunner> hosted;
    // `giveBack`: the seconds between looks.
    explicit Supervised(double giveBack = 0) {
        RunnerHost::Seams seams = testSeams();
        // The owner's idle time runs from the last look that found the owner back.
        seams.lendInputs = [back = ownerBack, clock = clock, last = lastInput, looks = looks, display = display,
                            away = seams.lendInputs] {
            ++*looks;
            LendInputs inputs = away();
            inputs.displayAssertion = *display;
            if (*back) *last = clock->load();
            inputs.idleSeconds = clock->load() - last->load();
            return inputs;
        };
        seams.otherDisplayAssertion = [other = otherDisplay, lock = guestsLock, seen = guests](const std::set<std::int32_t>& g) {
            std::lock_guard hold(*lock);
            *seen = g;
            return other->load();
        };
        seams.ownerInputNow = [input = input, asked = asked] {
            ++*asked;
            return input->load();
        };
        seams.footprint = [held = held](const std::vector<std::int32_t>&) { return held->load(); };
        seams.guestCeilingMB = [] { return std::int64_t{6144}; };
        seams.clock = [clock = clock] { return clock->load(); };
        RunnerHost::Timing timing;
        timing.lease = 1e9;  // leases are another test's
        timing.check = 0.05;
        timing.giveBack = giveBack;
        timing.killGrace = 0.5;
        hosted = std::make_unique<HostedRunner>(root.path() / "runner", seams, timing);
    }
    // Starts `command` and waits for its first output.
    void run(RawSender& sender, const std::string& command, std::optional<bool> paces, std::int64_t limit = 0) {
        RunnerJobStart start = startOf("J-1", "repo");
        start.command = command;
        start.paces = paces;
        start.limitSeconds = limit;
        ASSERT_TRUE(sendJob(sender, start));
        ASSERT_TRUE(sender.waitForOutput());
    }
};

std::optional<RunnerJobExit> exitOf(RawSender& sender) {
    std::optional<Term::TermMessage> end = sender.next(RemoteOp::jobExit);
    if (!end) return std::nullopt;
    return RemotePayload::payload<RunnerJobExit>(*end);
}

TEST(RunnerHost, GivesAJobBackWhenTheOwnerReturnsOrItsMemoryPassesTheCeiling) {
    {
        Supervised host;
        RawSender sender(host.hosted->target());
        host.run(sender, "echo up; exec sleep 1000", std::nullopt);
        *host.ownerBack = true;
        std::optional<RunnerJobExit> exit = exitOf(sender);
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->outcome, RunnerOutcome::owner);
        EXPECT_EQ(exit->reason, "the owner is back");
        EXPECT_FALSE(exit->memoryCeilingMB);
    }
    {
        Supervised host;
        RawSender sender(host.hosted->target());
        host.run(sender, "echo up; exec sleep 1000", true);
        *host.held = 6144ull * 1048576;  // at the ceiling: not over it
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        *host.held = 6144ull * 1048576 + 1;
        std::optional<RunnerJobExit> exit = exitOf(sender);
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->outcome, RunnerOutcome::owner);
        EXPECT_EQ(exit->reason, "the job took 6144 MB, over this Mac's 6144 MB for guest jobs");
        EXPECT_EQ(exit->memoryCeilingMB, 6144);
    }
}

TEST(RunnerHost, LooksAtOnceWhenTheOwnerTurnsActiveButNotAgainWhileTheOwnerStays) {
    Supervised host(5);  // the clock stands: no look comes for the time
    RawSender sender(host.hosted->target());
    host.run(sender, "echo up; exec sleep 1000", true);
    const int before = host.looks->load();
    *host.input = true;
    EXPECT_TRUE(sender.waitFor([&] { return host.looks->load() == before + 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // ten ticks
    EXPECT_EQ(host.looks->load(), before + 1);  // the level held is no new input
    *host.input = false;
    const int asked = host.asked->load();
    EXPECT_TRUE(sender.waitFor([&] { return host.asked->load() > asked + 1; }));  // seen away
    *host.input = true;
    EXPECT_TRUE(sender.waitFor([&] { return host.looks->load() == before + 2; }));
}

TEST(RunnerHost, AJobInAScopeThatGoesOverTheMemoryCeilingIsGivenBack) {
    const std::string systemdRun = GuestLaunch::scopeRunner();
    if (systemdRun.empty())
        GTEST_SKIP() << "no user service manager answers here (systemctl --user; root in a container): guest jobs get "
                        "no scope, and the looks alone keep the memory ceiling (a footprint over it is checked above)";
    TestFolder root;
    RunnerHost::Seams seams = testSeams();
    seams.scopeRunner = systemdRun;
    seams.guestCeilingMB = [] { return std::int64_t{64}; };
    RunnerHost::Timing timing;
    timing.check = 0.1;
    timing.giveBack = 0.2;
    timing.killGrace = 1;
    HostedRunner hosted(root.path() / "runner", seams, timing);
    RawSender sender(hosted.target());
    RunnerJobStart start = startOf("J-1", "repo");
    start.command = "echo up; v=$(head -c 300000000 /dev/zero | tr '\\000' a); sleep 30";
    ASSERT_TRUE(sendJob(sender, start));
    std::optional<RunnerJobExit> exit = exitOf(sender);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->outcome, RunnerOutcome::owner);
    EXPECT_TRUE(exit->reason && exit->reason->ends_with("for guest jobs")) << exit->reason.value_or("-");
    EXPECT_EQ(exit->memoryCeilingMB, 64);
}

TEST(RunnerHost, AGuestThatKeepsTheDisplayAwakeIsNoCallOfTheOwners) {
    Supervised host;
    RawSender sender(host.hosted->target());
    host.run(sender, "sleep 1000 & echo up; wait", true);
    std::vector<GuestJob> jobs = GuestJobs::all();
    ASSERT_EQ(jobs.size(), 1u);
    std::vector<std::int32_t> tree;
    ASSERT_TRUE(sender.waitFor([&] { return (tree = JobQueue::processTree(jobs[0].pid, JobQueue::parentTable())).size() == 2; }));
    *host.display = true;  // held by the job's own processes only
    const int looks = host.looks->load();
    ASSERT_TRUE(sender.waitFor([&] { return host.looks->load() > looks + 3; }));
    for (const Term::TermFrame& f : sender.frames()) ASSERT_NE(f.message.op, RemoteOp::jobExit);
    {
        std::lock_guard hold(*host.guestsLock);
        for (std::int32_t pid : tree) EXPECT_TRUE(host.guests->contains(pid)) << pid;
    }
    *host.otherDisplay = true;  // and now by a call of the owner's
    std::optional<RunnerJobExit> exit = exitOf(sender);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->outcome, RunnerOutcome::owner);
    EXPECT_EQ(exit->reason, "a call or a video");
}

TEST(RunnerHost, EndsAJobPastItsLimitNotCountingItsPauses) {
    Supervised host;
    RawSender sender(host.hosted->target());
    host.run(sender, "echo up; exec sleep 1000", true, 300);  // the host's backstop: 300 + 120 s
    *host.ownerBack = true;
    ASSERT_TRUE(sender.next(RemoteOp::jobPace));
    *host.ownerBack = false;  // gone again at once
    *host.clock = 1100;       // and quiet since: the pause ends after 100 s
    ASSERT_TRUE(sender.next(RemoteOp::jobPace, 1));

    *host.clock = 1520;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // ten ticks
    for (const Term::TermFrame& f : sender.frames()) ASSERT_NE(f.message.op, RemoteOp::jobExit);
    *host.clock = 1521;
    std::optional<RunnerJobExit> exit = exitOf(sender);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->outcome, RunnerOutcome::timedOut);
    EXPECT_EQ(exit->reason, "past its time limit");
    EXPECT_EQ(exit->pauses, 1);
    EXPECT_NEAR(exit->pausedSeconds.value_or(0), 100, 0.5);
}

char processState(std::int32_t pid) {
    const std::string text = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// The action log's lines of `kind`, oldest first.
std::vector<VantorStore::Action> logged(const std::string& kind) {
    std::vector<VantorStore::Action> found;
    for (const VantorStore::Action& a : VantorStore::tailActions(1 << 20))
        if (a.kind == kind) found.insert(found.begin(), a);
    return found;
}

TEST(RunnerHost, APauseHoldsTheJobsProcessesAndThoseStartedMeanwhileUntilTheOwnerLeavesAgain) {
    TestFolder fifoFolder;
    const fs::path go = fifoFolder.path() / "go";
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    Supervised host;
    RawSender sender(host.hosted->target());
    // The root waits on the pipe in the shell itself, so it can start one more after the pause.
    host.run(sender, "sleep 1000 & sleep 1000 & echo up; read line < '" + go.string() + "'; sleep 1000 & wait", true);
    std::vector<GuestJob> jobs = GuestJobs::all();
    ASSERT_EQ(jobs.size(), 1u);
    const std::int32_t root = jobs[0].pid;
    auto descendants = [&] {
        std::vector<std::int32_t> tree = JobQueue::processTree(root, JobQueue::parentTable());
        std::erase(tree, root);
        return tree;
    };
    std::vector<std::int32_t> first;
    ASSERT_TRUE(sender.waitFor([&] { return (first = descendants()).size() == 2; }));
    auto all = [](const std::vector<std::int32_t>& pids, char state) {
        return std::all_of(pids.begin(), pids.end(), [&](std::int32_t pid) { return processState(pid) == state; });
    };

    *host.ownerBack = true;
    std::optional<Term::TermMessage> pace = sender.next(RemoteOp::jobPace);
    ASSERT_TRUE(pace);
    EXPECT_EQ(RemotePayload::payload<RunnerJobRef>(*pace)->paused, "owner");
    EXPECT_TRUE(sender.waitFor([&] { return all(first, 'T'); }));
    EXPECT_NE(processState(root), 'T');  // the process holding the turn goes on
    jobs = GuestJobs::all();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pausedReason, "owner");
    EXPECT_EQ(jobs[0].paused.value_or(std::vector<std::int32_t>{}).size(), 2u);
    ASSERT_EQ(logged("runner_job_pause").size(), 1u);
    EXPECT_EQ(logged("runner_job_pause")[0].detail, "build \u00b7 owner");

    // A process the job starts during the pause is stopped at the next look.
    std::ofstream(go) << "now\n";
    std::vector<std::int32_t> grown;
    ASSERT_TRUE(sender.waitFor([&] { return (grown = descendants()).size() == 3; }));
    EXPECT_TRUE(sender.waitFor([&] { return all(grown, 'T'); }));
    EXPECT_TRUE(sender.waitFor([&] {
        std::vector<GuestJob> now = GuestJobs::all();
        return now.size() == 1 && now[0].paused && now[0].paused->size() == 3;
    }));

    *host.ownerBack = false;
    *host.clock = 1061;  // quiet for a minute
    std::optional<Term::TermMessage> resumed = sender.next(RemoteOp::jobPace, 1);
    ASSERT_TRUE(resumed);
    EXPECT_FALSE(RemotePayload::payload<RunnerJobRef>(*resumed)->paused);
    EXPECT_TRUE(sender.waitFor([&] { return all(grown, 'S'); }));
    jobs = GuestJobs::all();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(jobs[0].paused || jobs[0].pausedReason);
    ASSERT_EQ(logged("runner_job_resume").size(), 1u);
    EXPECT_EQ(logged("runner_job_resume")[0].detail, "build \u00b7 paused 61 s in all");
}

TEST(RunnerHost, EndsWhatAnEarlierHostLeftRunningAndRefusesStartsMeanwhile) {
    TestFolder root;
    // The command of a job an earlier host left behind, slow to end.
    ProcessSpawn::Request left;
    left.executable = "/bin/sh";
    left.arguments = {"-c", "trap '' TERM; while :; do sleep 1; done"};
    pid_t pid = ProcessSpawn::start(left);
    ASSERT_GT(pid, 0);
    const std::string folder = RunnerWorkFolders::folderName("repo", "old-key");
    RunnerWorkFolders::prepare(root.path() / "runner", folder);
    RunnerWorkFolders::saveManifest({{"a.txt", 1, 0100644, std::string(64, '0')}}, root.path() / "runner" / folder);
    GuestJob record;
    record.pid = pid;
    record.host = "Office";
    record.label = "build";
    record.started = Clock::now();
    record.repoKey = folder;
    GuestJobs::add(record);

    RunnerHost::Timing timing;
    timing.killGrace = 1;
    HostedRunner hosted(root.path() / "runner", testSeams(), timing);
    hosted.host->start();
    RawSender sender(hosted.target());
    sender.send(RemoteOp::jobStart, startOf("J-1", "repo"));
    std::optional<Term::TermMessage> refused = sender.next(RemoteOp::jobRefused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(RemotePayload::payload<RunnerJobRefused>(*refused)->reason,
              "still ending a job left from before Tavrin Kelvane restarted");
    EXPECT_TRUE(RunnerWorkFolders::readManifest(root.path() / "runner" / folder).empty());
    // This host has no service manager to run jobs in scopes of their own: said once.
    EXPECT_EQ(logged("runner_no_scope").size(), 1u);

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(sender.waitFor([] { return GuestJobs::all().empty(); }));
    sender.send(RemoteOp::jobAttach, RunnerJobAttach{"J-0", 0, 0});
    std::optional<RunnerJobExit> lost = exitOf(sender);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->outcome, RunnerOutcome::lost);
    EXPECT_EQ(lost->reason, "this Mac no longer has the job");
}

// A pid left in the guest jobs' file is taken for a job an earlier host left behind, and
// ended, only while it runs the very command line the launcher made for that device.
TEST(RunnerHost, TakesForALeftGuestOnlyTheCommandLineMadeForThatDevice) {
    TestFolder top;
    std::filesystem::create_symlink("/bin/sh", top / "tavvan");
    std::ofstream(top / "run") << "sleep 30\n";
    auto started = [&](const std::string& executable) {
        ProcessSpawn::Request r;
        r.executable = executable;
        r.arguments = {"run", "--label", "Office Mac: build"};
        r.workingFolder = top.path().string();
        return ProcessSpawn::start(r);
    };
    const pid_t launched = started((top / "tavvan").string());
    const pid_t other = started("/bin/sh");
    ASSERT_GT(launched, 0);
    ASSERT_GT(other, 0);
    const RunnerHost::Seams seams = RunnerHost::Seams::system("/nonexistent/tavvan");
    auto guest = [&](pid_t pid, const std::string& host) {
        GuestJob job;
        job.pid = pid;
        job.host = host;
        job.label = "build";
        return seams.isGuestProcess(job);
    };
    EXPECT_TRUE(guest(launched, "Office Mac"));
    EXPECT_FALSE(guest(launched, "Office"));
    EXPECT_FALSE(guest(other, "Office Mac"));
    EXPECT_FALSE(guest(1, "Office Mac"));
    for (pid_t pid : {launched, other}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

TEST(RunnerHost, KeepsEachDevicesCopyOfARepositoryApart) {
    TestFolder root;
    HostedRunner hosted(root.path() / "runner");
    Sender sender;
    RunnerRequest plant{"J-1", "build", "echo mine > planted.txt; pwd", 60, {}, "repo"};
    RunnerClient first(hosted.target(), Crypto::X25519Key::generate(), std::nullopt, "A");
    Output firstSeen;
    EXPECT_EQ(first.run(plant, sender.work, sender.files(), sender.results / "J-1", firstSeen.handlers()).outcome,
              RunnerOutcome::done);

    RunnerRequest look{"J-2", "build", "ls; pwd", 60, {}, "repo"};
    RunnerClient second(hosted.target(), Crypto::X25519Key::generate(), std::nullopt, "C");
    Output secondSeen;
    EXPECT_EQ(second.run(look, sender.work, sender.files(), sender.results / "J-2", secondSeen.handlers()).outcome,
              RunnerOutcome::done);
    EXPECT_EQ(secondSeen.out.find("planted.txt"), std::string::npos) << secondSeen.out;
    EXPECT_EQ(second.sentCount(), 3);  // nothing of the other device's copy counts
    std::string firstFolder = firstSeen.out.substr(0, firstSeen.out.find('\n'));
    EXPECT_EQ(secondSeen.out.find(firstFolder), std::string::npos);
}

// Everything beneath `root` but the work folders' insides, with the bytes of each file: what
// a job's links must never let anything reach.
std::map<std::string, std::string> outsideTheWork(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->path().filename() == "work") it.disable_recursion_pending();
        const std::string file = it->path().filename().string();
        // The host's own documents, rewritten by jobs (through temporary files beside them).
        if (file == "host.json" || file == "manifest.json" || (file.starts_with(".") && file.ends_with(".tmp"))) continue;
        out[name] = it->is_regular_file() ? readAll(it->path()) : std::string();
    }
    return out;
}

// A hostile sender's link records: each dangling or harmless as it comes, they would
// together make links of the work folder lead out of it, where the command then writes.
TEST(RunnerHost, RefusesLinkRecordsThatTogetherLeadOutOfTheWorkFolder) {
    TestFolder root;
    fs::create_directories(root.path() / "runner");
    std::ofstream(root.path() / "runner" / "canary2") << "canary";
    HostedRunner hosted(root.path() / "runner");
    RawSender sender(hosted.target());
    auto link = [](std::string path, const std::string& target) {
        return RunnerManifestEntry{std::move(path), static_cast<std::int64_t>(target.size()), 0120755,
                                   Crypto::sha256Hex(target)};
    };
    // Sends a job of these links, each announced as its need asks, and gives its exit.
    std::size_t jobs = 0;
    auto run = [&](const std::string& id, const std::vector<std::pair<std::string, std::string>>& links,
                   const std::string& command) -> std::optional<RunnerJobExit> {
        RunnerJobStart start = startOf(id, "repo");
        start.command = command;
        std::map<std::string, std::string> targets(links.begin(), links.end());
        for (const auto& [path, target] : links) start.manifest.push_back(link(path, target));
        sender.send(RemoteOp::jobStart, start);
        std::optional<Term::TermMessage> asked = sender.next(RemoteOp::jobNeed, jobs);
        std::optional<RunnerJobNeed> need = asked ? RemotePayload::payload<RunnerJobNeed>(*asked) : std::nullopt;
        if (!need) return std::nullopt;
        for (const std::string& path : need->paths)
            sender.send(RemoteOp::jobFile, RunnerJobFile{id, "job:" + id + ":in", path,
                                                         static_cast<std::int64_t>(targets[path].size()), 0120755,
                                                         targets[path], std::nullopt});
        sender.send(RemoteOp::jobSent, RunnerJobRef{id, {}, {}});
        std::optional<Term::TermMessage> end = sender.next(RemoteOp::jobExit, jobs++);
        if (!end) return std::nullopt;
        return RemotePayload::payload<RunnerJobExit>(*end);
    };

    std::optional<RunnerJobExit> first =
        run("J-1", {{"a0", "a3/.."}, {"a1", "a0/../canary2"}, {"a2/up", ".."}, {"a3", "a2/up"}}, "echo pwned > a1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->outcome, RunnerOutcome::refused);
    EXPECT_EQ(first->reason, "a0: the link leads through another link");
    const std::map<std::string, std::string> before = outsideTheWork(root.path() / "runner");
    EXPECT_EQ(readAll(root.path() / "runner" / "canary2"), "canary");

    // A dangling link of one job, completed by a link of the next.
    std::optional<RunnerJobExit> plant = run("J-2", {{"c0", "c1/.."}}, "true");
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->outcome, RunnerOutcome::done) << plant->reason.value_or("");
    std::optional<RunnerJobExit> complete = run("J-3", {{"c0", "c1/.."}, {"c1", "."}}, "echo pwned > c0/escaped");
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->outcome, RunnerOutcome::refused);
    EXPECT_EQ(complete->reason, "c0: the link leads through another link");

    std::map<std::string, std::string> after = outsideTheWork(root.path() / "runner");
    EXPECT_EQ(after, before);
    EXPECT_EQ(readAll(root.path() / "runner" / "canary2"), "canary");
    for (const auto& repo : fs::directory_iterator(root.path() / "runner")) {
        if (!fs::is_directory(repo.path() / "work")) continue;
        const std::string work = fs::canonical(repo.path() / "work").string();
        for (const auto& entry : fs::recursive_directory_iterator(repo.path() / "work")) {
            if (!entry.is_symlink()) continue;
            const std::string to = fs::weakly_canonical(entry.path()).string();
            EXPECT_TRUE(to == work || to.starts_with(work + "/")) << entry.path() << " -> " << to;
        }
    }
}

TEST(RunnerHostEnd, ListsAFoldersLinksByTheirOwnNamesAndSkipsThoseLeadingOut) {
    TestFolder top;
    const fs::path work = top.path() / "work";
    fs::create_directories(work / "dist" / "b");
    std::ofstream(work / "dist" / "a.txt") << "alpha";
    std::ofstream(work / "dist" / "b" / "c.bin") << "c";
    std::ofstream(work / "dist" / "lib.so.1") << "elf";
    std::ofstream(top.path() / "outside.txt") << "not for the sender";
    fs::create_symlink("a.txt", work / "dist" / "l");
    fs::create_symlink("lib.so.1", work / "dist" / "lib.so");
    fs::create_symlink("sub/../a.txt", work / "dist" / "s");
    fs::create_symlink("../../outside.txt", work / "dist" / "up");

    RunnerHostEnd::Listing listed = RunnerHostEnd::listArtifacts({"dist"}, work);
    std::vector<std::string> paths, links;
    for (const GuestArtifact& a : listed.artifacts) {
        paths.push_back(a.path);
        if (!a.link) continue;
        links.push_back(*a.link);
        EXPECT_EQ(a.mode, 41453) << a.path;
        EXPECT_EQ(a.size, static_cast<std::int64_t>(a.link->size())) << a.path;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"dist/a.txt", "dist/b/c.bin", "dist/l", "dist/lib.so", "dist/lib.so.1",
                                               "dist/s"}));
    EXPECT_EQ(links, (std::vector<std::string>{"a.txt", "lib.so.1", "sub/../a.txt"}));
    EXPECT_EQ(listed.skipped, std::vector<std::string>{"dist/up: a link out of the artefact"});
}

}  // namespace
}  // namespace runnerHostTest
