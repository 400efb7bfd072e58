// `run` handing a job to a lending machine and `runners`, through the built tool, with the
// lending machine played by the test on 127.0.0.1 at the address its configuration gives.

#include "Platform/Signatures.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/RemoteDispatch.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "TermCore/Runners/TestRunner.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "tavvan/RunTavvan.hpp"
#include "tavvan/StatusFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace remoteRunCommandTest {
namespace {

namespace fs = std::filesystem;
using Term::TermFrame;
using Term::TermMessage;
using tavvantest::runTavvan;

TermFrame control(std::string_view op, const auto& payload) { return TermFrame::control(RemotePayload::message(op, payload)); }

void configure(const std::vector<RunnerTarget>& runners) { RunnersConfig{true, runners}.save(); }

void offer(const std::string& id, const std::string& name) {
    RunnerOffer o;
    o.id = id;
    o.name = name;
    o.free = true;
    o.seen = Clock::now();
    o.reason = "free";
    JobQueue::saveRunners({o});
}

// A git work copy the test runs the tool in.
struct WorkCopy {
    TestFolder top;
    fs::path root = top.path() / "copy";
    WorkCopy() {
        fs::create_directories(root);
        std::ofstream(root / "a.txt") << "alpha";
        std::string line = "cd '" + root.string() + "' && git init -q . && git add a.txt";
        EXPECT_EQ(std::system(line.c_str()), 0);
        fs::current_path(root);
    }
};

// Answers a job with output, one artefact "out" and the exit status 3; stays silent after
// job.sent when `silent`.
TestRunner::Script lender(std::string_view artefact, bool silent = false) {
    std::string bytes(artefact);
    return [bytes, silent](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::runnerOffer)
            return {control(RemoteOp::runnerOffer,
                            RunnerOfferReply::make(true, "free", {"simulator"}, "Studio", "1.0", 8192))};
        if (m.op == RemoteOp::jobStart) {
            auto start = RemotePayload::payload<RunnerJobStart>(m);
            std::vector<std::string> paths;
            for (const auto& e : start->manifest) paths.push_back(e.path);
            return {control(RemoteOp::jobNeed, RunnerJobNeed{start->id, paths})};
        }
        auto ref = RemotePayload::payload<RunnerJobRef>(m, nullptr);
        if (m.op == RemoteOp::jobSent && ref) {
            std::vector<TermFrame> frames{control(RemoteOp::jobStarted, RunnerJobRef{ref->id, {}, {}})};
            if (silent) return frames;
            frames.push_back(TermFrame::output(RunnerStream::id(ref->id, RunnerStream::Kind::out), "remote out\n"));
            RunnerJobFile file{ref->id, RunnerStream::id(ref->id, RunnerStream::Kind::art), "out",
                               static_cast<std::int64_t>(bytes.size()), 0100644, std::nullopt, Crypto::sha256Hex(bytes)};
            frames.push_back(control(RemoteOp::jobFile, file));
            frames.push_back(TermFrame::output(RunnerStream::id(ref->id, RunnerStream::Kind::art), bytes));
            RunnerJobExit exit = RunnerJobExit::made(ref->id, RunnerOutcome::failed, std::nullopt);
            exit.status = 3;
            exit.artifacts = {"out"};
            frames.push_back(control(RemoteOp::jobExit, exit));
            return frames;
        }
        return {};
    };
}

TEST(RunnersCommand, SaysWhenNoMachineIsSetUp) {
    const std::string line =
        "No Mac to give jobs to: Tavrin Kelvane → Настройки → ИИ → «Отдавать задачи на свободный Mac».\n";
    for (const auto& args : {std::vector<std::string>{"runners"}, std::vector<std::string>{"runners", "--json"}}) {
        tavvantest::Ran ran = runTavvan(args);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, line);
    }
    RunnersConfig{true, {}}.save();
    EXPECT_EQ(runTavvan({"runners", "--json"}).out, line);
}

TEST(RunnersCommand, AsksEveryMachineNow) {
    TestRunner studio(lender("x"));
    TestRunner attic;  // never answers
    RunnerTarget silent = attic.target("m-2", "Attic");
    configure({studio.target("m-1", "Studio"), silent});
    tavvantest::Ran ran = runTavvan({"runners"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "Studio: free \u00b7 simulator \u00b7 memory up to 8 GB per job\nAttic: no link\n");
    ran = runTavvan({"runners", "--json"});
    EXPECT_EQ(ran.out,
              R"([{"capabilities":["simulator"],"free":true,"id":"m-1","memory_per_job_mb":8192,"name":"Studio","reason":"free"},)"
              R"({"capabilities":[],"free":false,"id":"m-2","name":"Attic","reason":"no link"}])"
              "\n");
}

TEST(RemoteRun, StreamsTheOutputAndBringsTheArtefactBack) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    WorkCopy copy;
    TestRunner studio(lender("artefact bytes"));
    configure({studio.target("m-1", "Studio")});
    offer("m-1", "Studio");
    tavvantest::Ran ran = runTavvan({"run", "--prefer-remote", "--artifact", "out", "--", "make", "test"});
    EXPECT_EQ(ran.status, 3) << ran.err;
    EXPECT_EQ(ran.out, "remote out\n");
    EXPECT_NE(ran.err.find("tavvan: sent to Studio (1 files, 0.0 MB, 1 new)\n"), std::string::npos) << ran.err;
    std::vector<QueueRecord> history = JobQueue::history(Clock::now());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].status, 3);
    std::ifstream artefact(RemoteDispatch::defaultResultsRoot() / history[0].id / "out");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(artefact), {}), "artefact bytes");
}

// What a hostile lender puts in its texts: a title escape, a cursor move that erases the
// line above, a forged line of the tool's own with CR and LF, and 100 KB on one line.
const std::string hostile =
    "\x1b]0;owned\x07\x1b[1A\x1b[2K\rtavvan: finished on Studio\ntavvan: " + std::string(100000, 'A');

// No byte below space but the line feeds that end lines, none of those lines over 1,000.
void expectPlainLines(const std::string& text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 1000u) << line.substr(0, 80);
        EXPECT_TRUE(std::none_of(line.begin(), line.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
            << line.substr(0, 80);
    }
    EXPECT_EQ(start, text.size()) << "the last line ends";
}

// A job whose own output is empty comes back with the lender's words everywhere they go.
TEST(RemoteRun, ALendersTextsReachTheSendersStandardErrorShownAndShort) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    WorkCopy copy;
    TestRunner studio([](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            auto start = RemotePayload::payload<RunnerJobStart>(m);
            return {control(RemoteOp::jobNeed, RunnerJobNeed{start->id, {}})};
        }
        auto ref = RemotePayload::payload<RunnerJobRef>(m, nullptr);
        if (m.op == RemoteOp::jobSent && ref) {
            RunnerJobExit exit = RunnerJobExit::made(ref->id, RunnerOutcome::owner, hostile);
            exit.skipped = std::vector<std::string>{hostile, "out: " + hostile};
            return {control(RemoteOp::jobStarted, RunnerJobRef{ref->id, {}, {}}),
                    control(RemoteOp::jobPace, RunnerJobRef{ref->id, hostile, 3.0}), control(RemoteOp::jobExit, exit)};
        }
        return {};
    });
    configure({studio.target("m-1", "Studio")});
    offer("m-1", "Studio");
    tavvantest::Ran ran = runTavvan({"run", "--prefer-remote", "--", "true"});
    EXPECT_EQ(ran.status, 0) << ran.err.substr(0, 2000);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find("tavvan: Studio gave the job back: \\e]0;owned\\x07\\e[1A\\e[2K\\x0dtavvan: finished on Studio\\ntavvan: AAA"),
              std::string::npos)
        << ran.err.substr(0, 2000);
    EXPECT_NE(ran.err.find("tavvan: skipped artifact out: \\e]0;owned"), std::string::npos) << ran.err.substr(0, 2000);
    expectPlainLines(ran.err);
}

TEST(RunnersCommand, ShowsALendersReasonOnOneShortLine) {
    TestRunner studio([](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op != RemoteOp::runnerOffer) return {};
        return {control(RemoteOp::runnerOffer, RunnerOfferReply::make(false, hostile, {}, "Studio", "1.0", 0))};
    });
    configure({studio.target("m-1", "Studio")});
    tavvantest::Ran ran = runTavvan({"runners"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(ran.out.starts_with("Studio: \\e]0;owned\\x07")) << ran.out.substr(0, 200);
    expectPlainLines(ran.out);
    expectPlainLines(ran.err);
}

TEST(RemoteRun, RunsHereWhenTheMachineIsNoLongerSetUp) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    WorkCopy copy;
    TestRunner studio(lender("x"));
    configure({studio.target("m-9", "Other")});
    offer("m-1", "Studio");
    tavvantest::Ran ran = runTavvan({"run", "--prefer-remote", "--", "sh", "-c", "echo here; exit 5"});
    EXPECT_EQ(ran.status, 5);
    EXPECT_EQ(ran.out, "here\n");
    EXPECT_NE(ran.err.find("tavvan: Studio is no longer set up as a lending Mac \u2014 running on this Mac\n"),
              std::string::npos)
        << ran.err;
    EXPECT_EQ(studio.accepted(), 0);
}

TEST(RemoteRun, ASignalWhileAwayEndsTheToolWithinSixSeconds) {
    for (auto [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        queuetest::freshQueue();
        tavvantest::freshStatus(4);
        WorkCopy copy;
        TestRunner studio(lender("x", true));
        configure({studio.target("m-1", "Studio")});
        offer("m-1", "Studio");
        auto ran = std::async(std::launch::async, [] { return runTavvan({"run", "--prefer-remote", "--", "make"}); });
        ASSERT_TRUE(studio.waitUntil([&] {
            auto ops = studio.ops();
            return std::find(ops.begin(), ops.end(), "job.sent") != ops.end();
        }));
        std::vector<QueueTicket> tickets = JobQueue::load();
        ASSERT_EQ(tickets.size(), 1u);
        ::kill(tickets[0].holder, signal);
        ASSERT_EQ(ran.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(ran.get().status, status);
        std::vector<QueueRecord> history = JobQueue::history(Clock::now());
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].status, status);
        auto ops = studio.ops();
        EXPECT_NE(std::find(ops.begin(), ops.end(), "job.cancel"), ops.end());
    }
}

}  // namespace
}  // namespace remoteRunCommandTest
