/*
 * Drives RunnerClient through whole jobs against a scripted TestRunner, whose lambda gets each
 * message and returns the frames to answer with. The usual path is job.start, a need naming the
 * files wanted, those files, job.sent, then started, output, artefacts and exit. Job supplies the
 * folders and the request, and Collected gathers what the client's handlers report. Tests check
 * the returned result against the frames the runner recorded, so both ends of the wire are
 * covered. Lambdas capture by reference what they use, so the order of declarations in a test
 * matters.
 */
#include "Platform/Signatures.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "StallingProxy.hpp"
#include "TestFolder.hpp"
#include "TestRunner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace runnerJobTest {
namespace {

namespace fs = std::filesystem;
using Term::TermFrame;
using Term::TermMessage;
using Kind = RunnerStream::Kind;

TermFrame control(std::string_view op, const auto& payload) { return TermFrame::control(RemotePayload::message(op, payload)); }
// An empty path list is a valid answer: the client then has nothing to send and goes straight on
// to job.sent.
TermFrame need(const std::string& id, std::vector<std::string> paths) {
    return control(RemoteOp::jobNeed, RunnerJobNeed{id, std::move(paths)});
}
TermFrame started(const std::string& id) { return control(RemoteOp::jobStarted, RunnerJobRef{id, {}, {}}); }
// The status and artefact paths are set after made(), which gets only the id, the outcome and no
// reason. The list names what the runner claims to have sent, and tests use it to claim more than
// really came.
TermFrame exited(const std::string& id, RunnerOutcome outcome, std::int32_t status,
                 std::vector<std::string> artifacts = {}) {
    RunnerJobExit e = RunnerJobExit::made(id, outcome, std::nullopt);
    e.status = status;
    e.artifacts = std::move(artifacts);
    return control(RemoteOp::jobExit, e);
}
// The stream id is built from job and kind, so passing another job's id yields bytes that the
// client must not take for its own.
TermFrame output(const std::string& id, Kind kind, std::string bytes) {
    return TermFrame::output(RunnerStream::id(id, kind), std::move(bytes));
}

// Gathers what the client reports during a run. The handlers point back into this object, so it
// must stay in place and outlive the run.
struct Collected {
    std::mutex mutex;
    std::string out, err;
    std::vector<RemoteState> states;
    // The initialiser is positional: standard output, standard error, state changes, and a fourth
    // handler left empty. Each one takes the lock, because a run may be going on in a thread other
    // than the test's.
    RunnerJobHandlers handlers() {
        return {[this](std::string_view b) { add(out, b); }, [this](std::string_view b) { add(err, b); },
                [this](RemoteState s) {
                    std::lock_guard lock(mutex);
                    states.push_back(s);
                },
                {}};
    }
    void add(std::string& to, std::string_view b) {
        std::lock_guard lock(mutex);
        to += b;
    }
    // Returns a copy made under the lock, so the caller's string does not change if more output
    // arrives.
    std::string errText() {
        std::lock_guard lock(mutex);
        return err;
    }
};

// A work copy, a results folder and a request for a job "J-1" bringing back "out".
struct Job {
    // Declared first because the two paths below are built from it, and members are initialised in
    // order of declaration.
    TestFolder top;
    fs::path work = top.path() / "work";
    fs::path results = top.path() / "results" / "J-1";
    // The list holding "out" is what may come back: artefacts below that path are accepted, and a
    // refusal of the whole return is reported under it.
    RunnerRequest request{"J-1", "make", "make", 0, {"out"}, "repo"};
    Collected seen;

    // Both files go into the default list handed to the client, but only a.txt may end up in the
    // manifest. The .env file is there to show that it is left out.
    Job() {
        fs::create_directories(work);
        file("a.txt", "alpha");
        file(".env", "SECRET=1");
    }
    // Makes missing parent folders first and overwrites an existing file, so tests can also use it
    // to change the work copy in the middle of a job.
    void file(const std::string& path, const std::string& bytes) {
        fs::create_directories((work / path).parent_path());
        std::ofstream(work / path, std::ios::binary) << bytes;
    }
    RunnerJobResult run(RunnerClient& client, std::vector<std::string> files = {"a.txt", ".env"}) {
        return client.run(request, work, files, results, seen.handlers());
    }
    // Runs on a thread of its own; the test waits for the result with a deadline.
    std::future<RunnerJobResult> start(RunnerClient& client, std::vector<std::string> files = {"a.txt", ".env"}) {
        // The list is copied into the task, but this Job and the client are used by reference, so
        // both must outlive the future. A future from std::async waits for its task when
        // destroyed, so declare it after them.
        return std::async(std::launch::async, [this, &client, files] { return run(client, files); });
    }
};

// Every call generates a new key, so no two clients share an identity.
RunnerClient clientFor(TestRunner& runner) {
    return RunnerClient(runner.target(), Crypto::X25519Key::generate(), std::nullopt, "Sender");
}

// Turns a hang into a test failure with a default result. The task is not stopped by this: the
// future still waits for it when the test's scope ends.
RunnerJobResult resultWithin(std::future<RunnerJobResult>& f, std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (f.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "no result in time";
        return {};
    }
    return f.get();
}

// Picks out the file bytes the client sent, which travel as input frames, while announcements and
// job messages travel as control frames.
std::vector<TermFrame> inputFrames(TestRunner& runner) {
    std::vector<TermFrame> out;
    for (const TermFrame& f : runner.frames())
        if (f.kind == TermFrame::Kind::input) out.push_back(f);
    return out;
}

TEST(RunnerJob, RunsAJobAndStreamsItsOutput) {
    TestRunner runner([](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            // The payload may fail to parse, so it is checked before use. The non-fatal EXPECT
            // lets the script still answer, and the run does not hang for want of a need.
            auto start = RemotePayload::payload<RunnerJobStart>(m);
            EXPECT_TRUE(start);
            if (start) {
                EXPECT_EQ(start->manifest.size(), 1u);  // the secret stays home
                EXPECT_EQ(start->paces, true);
            }
            return {need("J-1", {})};
        }
        // The bytes for "other" sit between this job's output and its exit. They must be dropped
        // without disturbing the rest, so the expected text is "hello world\n" alone.
        if (m.op == RemoteOp::jobSent)
            return {started("J-1"), output("J-1", Kind::out, "hello "), output("J-1", Kind::err, "warn\n"),
                    output("J-1", Kind::out, "world\n"), output("other", Kind::out, "not ours"),
                    exited("J-1", RunnerOutcome::failed, 2)};
        return {};
    });
    RunnerClient client = clientFor(runner);
    Job job;
    RunnerJobResult r = job.run(client);
    EXPECT_EQ(r.outcome, RunnerOutcome::failed);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(client.sentCount(), 0);
    EXPECT_EQ(job.seen.out, "hello world\n");
    EXPECT_EQ(job.seen.err, "warn\n");
    EXPECT_EQ(runner.ops(), (std::vector<std::string>{"job.start", "job.sent"}));  // an empty need: straight on
    // The sending state is reported even though the runner asked for no file.
    EXPECT_EQ(job.seen.states.front(), RemoteState::sending);
    EXPECT_EQ(job.seen.states.back(), RemoteState::running);
}

TEST(RunnerJob, SendsTheAskedFilesInPiecesOfTheManifestsSize) {
    Job job;
    // One byte over a full piece forces a second one: 262145 bytes go out as pieces of 262144 and
    // 1.
    std::string big(RunnerStream::chunkBytes + 1, 'b');
    job.file("big.bin", big);
    job.file("empty", "");
    // The link's target is relative and must be announced as written, "a.txt", with no bytes
    // following.
    fs::create_symlink("a.txt", job.work / "link");
    job.file("grows", "12345");
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            // The file now holds 8 bytes but the manifest said 5. The client must stop at the
            // announced size, so "bytes 5" is expected further down and the appended "678" never
            // goes.
            std::ofstream(job.work / "grows", std::ios::app) << "678";  // after the manifest
            return {need("J-1", {"big.bin", "empty", "link", "grows"})};
        }
        if (m.op == RemoteOp::jobSent) return {exited("J-1", RunnerOutcome::done, 0)};
        return {};
    });
    RunnerClient client = clientFor(runner);
    // a.txt is in the snapshot but not in the need, so it must be missing from both the sent list
    // and the frames.
    RunnerJobResult r = job.run(client, {"big.bin", "empty", "link", "grows", "a.txt"});
    EXPECT_EQ(r.outcome, RunnerOutcome::done);
    EXPECT_EQ(r.sent, (std::vector<std::string>{"big.bin", "empty", "link", "grows"}));
    EXPECT_EQ(client.sentCount(), 4);

    std::vector<TermFrame> frames = runner.frames();
    std::vector<std::string> order;
    for (const TermFrame& f : frames) {
        if (f.kind == TermFrame::Kind::control) {
            // Only a job.file message parses as this payload. Others leave it empty and add just
            // their op, which gives entries such as "job.start" or "job.file link -> a.txt".
            auto file = RemotePayload::payload<RunnerJobFile>(f.message, nullptr);
            order.push_back(f.message.op + (file ? " " + file->path + (file->link ? " -> " + *file->link : "") : ""));
            if (file) {
                EXPECT_EQ(file->stream, "job:J-1:in");
                // The announcement carries no digest for a file going out. For artefacts coming
                // back the client insists on one.
                EXPECT_FALSE(file->sha256);
            }
        } else {
            EXPECT_EQ(f.session, "job:J-1:in");
            order.push_back("bytes " + std::to_string(f.bytes.size()));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"job.start", "job.file big.bin", "bytes 262144", "bytes 1",
                                               "job.file empty", "job.file link -> a.txt", "job.file grows", "bytes 5",
                                               "job.sent"}));
}

// Where this process stands in reading `file`, read from its open descriptor; nothing
// while no descriptor of this process has it open.
std::optional<std::int64_t> readPosition(const fs::path& file) {
    // The client runs inside the test process, so its open file shows up here. Each entry is a
    // link to the path that was opened.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A descriptor may be closed between listing and reading it. The error overload then gives
        // an empty path, which does not match, where the other overload would throw.
        if (fs::read_symlink(entry.path(), error) != file) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::int64_t value = 0;
        // The entries are pairs such as "pos: 262144". Reading stops at the first value that is
        // not a number, or when the text ends.
        while (info >> key >> value)
            if (key == "pos:") return value;
    }
    return std::nullopt;
}

TEST(RunnerJob, KeepsAtMostFourPiecesInFlightWhileTheMachineReadsNothing) {
    Job job;
    // Far more than the kernel's buffers on loopback hold, and sparse, so quick to make.
    const std::int64_t size = 48 << 20;
    fs::path big = job.work / "big.bin";
    { std::ofstream(big, std::ios::binary); }
    // Extends the empty file to 50331648 bytes without writing them; they read back as zeros.
    ASSERT_EQ(::truncate(big.c_str(), size), 0);
    // Declared before the runner because the script uses it, but created after it because the
    // proxy needs the runner's port. No client connects until it exists, so the script does not
    // meet a null pointer.
    std::unique_ptr<StallingProxy> proxy;
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            proxy->stall(true);  // the need still reaches the sender
            return {need("J-1", {"big.bin"})};
        }
        if (m.op == RemoteOp::jobSent) return {exited("J-1", RunnerOutcome::done, 0)};
        return {};
    });
    proxy = std::make_unique<StallingProxy>(runner.port());
    RunnerTarget target = runner.target();
    // Sends the client's traffic through the proxy, which can then stop reading while the runner
    // itself is unchanged.
    target.address = "127.0.0.1:" + std::to_string(proxy->port());
    RunnerClient client(target, Crypto::X25519Key::generate(), std::nullopt, "Sender");
    auto result = job.start(client, {"big.bin"});

    // Everything read from the file is either with the kernel or one of the pieces the
    // sender keeps: four waiting for their completion and the next one read.
    const std::int64_t kept = (RunnerStream::window + 1) * static_cast<std::int64_t>(RunnerStream::chunkBytes);
    std::int64_t highest = 0;
    int samplesWithoutProgress = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Fifty samples, 20 ms apart, without a new highest position make about one second of
    // standstill, taken as the point where the sender is blocked. The deadline ends the loop if
    // that never comes.
    while (samplesWithoutProgress < 50 && std::chrono::steady_clock::now() < until) {
        // The position is read before the kernel's count. That count only grows during the stall,
        // so a late reading can only loosen the bound and cannot cause a false failure.
        std::optional<std::int64_t> read = readPosition(big);
        std::optional<std::int64_t> held = proxy->bytesHeldByTheKernel();  // only grows while stalled
        if (read && held) {
            if (*read > *held + kept) {
                ADD_FAILURE() << "the sender read " << *read << " bytes with " << *held << " in the kernel";
                break;
            }
            // Compares with the old maximum, so this must come before the update below. Samples
            // where either value is unavailable do not count as standstill.
            samplesWithoutProgress = *read > highest ? 0 : samplesWithoutProgress + 1;
            highest = std::max(highest, *read);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Without these two checks the loop could pass having proved nothing: either the file was
    // never seen open, or it was read to the end and nothing held the sender back.
    EXPECT_GT(highest, 0);
    EXPECT_LT(highest, size) << "the kernel took the whole file: the stall showed nothing";

    proxy->stall(false);
    RunnerJobResult r = resultWithin(result, std::chrono::seconds(120));
    EXPECT_EQ(r.outcome, RunnerOutcome::done);
    // After the stall ends, the byte count shows that holding back the pieces lost or repeated
    // nothing in total.
    std::int64_t received = 0;
    for (const TermFrame& f : inputFrames(runner)) received += static_cast<std::int64_t>(f.bytes.size());
    EXPECT_EQ(received, size);
}

// The window is the job's, not each file's: the last pieces of a file are still waiting
// when the next file starts. Many small files to a machine that reads nothing must not
// pile up on the link until it gives up.
TEST(RunnerJob, KeepsTheWindowAcrossFilesWhileTheMachineReadsNothing) {
    Job job;
    std::vector<std::string> files;
    // Less than one piece, so each file fits in a single frame. A window counted per file would
    // never fill, and 500 * 100000 = 50000000 bytes would pile up.
    const std::int64_t each = 100'000;
    for (int i = 0; i < 500; ++i) {  // 50 MB: more than a link's outgoing queue may hold
        files.push_back("f" + std::to_string(i));
        { std::ofstream(job.work / files.back(), std::ios::binary); }
        ASSERT_EQ(::truncate((job.work / files.back()).c_str(), each), 0);
    }
    std::unique_ptr<StallingProxy> proxy;
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            proxy->stall(true);
            return {need("J-1", files)};
        }
        if (m.op == RemoteOp::jobSent) return {exited("J-1", RunnerOutcome::done, 0)};
        return {};
    });
    proxy = std::make_unique<StallingProxy>(runner.port());
    RunnerTarget target = runner.target();
    target.address = "127.0.0.1:" + std::to_string(proxy->port());
    RunnerClient client(target, Crypto::X25519Key::generate(), std::nullopt, "Sender");
    auto result = job.start(client, files);

    // Until the kernel holds no more of what the sender writes, or the job ended.
    std::int64_t highest = 0;
    int samplesWithoutProgress = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waiting on the result also serves as the 20 ms pause between samples, and it leaves the loop
    // at once if the job ends early.
    while (samplesWithoutProgress < 50 && std::chrono::steady_clock::now() < until &&
           result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // Progress is measured by what the kernel holds, since a read position in one file says
        // little when there are hundreds. A missing value counts as zero, so it adds to the
        // standstill.
        std::int64_t held = proxy->bytesHeldByTheKernel().value_or(0);
        samplesWithoutProgress = held > highest ? 0 : samplesWithoutProgress + 1;
        highest = std::max(highest, held);
    }
    // A wait of zero seconds only polls. A finished job here would mean that the client gave up on
    // the link during the stall.
    EXPECT_NE(result.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the job ended while stalled";

    proxy->stall(false);
    RunnerJobResult r = resultWithin(result, std::chrono::seconds(120));
    EXPECT_EQ(r.outcome, RunnerOutcome::done) << r.reason.value_or("");
    std::int64_t received = 0;
    for (const TermFrame& f : inputFrames(runner)) received += static_cast<std::int64_t>(f.bytes.size());
    EXPECT_EQ(received, each * static_cast<std::int64_t>(files.size()));
}

TEST(RunnerJob, SendsNothingOfWhatAFileSwappedForALinkLeadsTo) {
    Job job;
    job.file("key.txt", "12345678");
    fs::path canary = job.top.path() / "canary";
    // Lies beside the work folder, not in it, so its bytes can reach the runner only if the client
    // follows the link.
    std::ofstream(canary) << "CANARY-BYTES";
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            // The swap takes place after job.start has arrived, when the manifest already
            // describes a regular file of 8 bytes.
            fs::remove(job.work / "key.txt");
            fs::create_symlink(canary, job.work / "key.txt");
            return {need("J-1", {"key.txt"})};
        }
        return {};
    });
    RunnerClient client = clientFor(runner);
    RunnerJobResult r = job.run(client, {"key.txt"});
    EXPECT_EQ(r.outcome, RunnerOutcome::lost);
    EXPECT_EQ(r.reason, "the link dropped while sending key.txt");
    for (const TermFrame& f : runner.frames()) {
        EXPECT_EQ(f.bytes.find("CANARY"), std::string::npos);
        // The control messages are searched too, as the content could leak in an announcement and
        // not just in the byte frames.
        EXPECT_EQ(f.message.data.value_or("").find("CANARY"), std::string::npos);
    }
}

// The manifest hashed one file; another file renamed over its path since is not what the
// manifest describes, and nothing of it goes, not even its announcement.
TEST(RunnerJob, SendsNothingOfAFileRenamedOverItsPathAfterTheManifest) {
    Job job;
    job.file("key.txt", "12345678");
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            // "CANARY-B" has 8 bytes, just like "12345678", so the size alone cannot reveal the
            // exchange.
            job.file("key.new", "CANARY-B");
            fs::rename(job.work / "key.new", job.work / "key.txt");
            return {need("J-1", {"key.txt"})};
        }
        return {};
    });
    RunnerClient client = clientFor(runner);
    RunnerJobResult r = job.run(client, {"key.txt"});
    EXPECT_EQ(r.outcome, RunnerOutcome::lost);
    EXPECT_EQ(r.reason, "the link dropped while sending key.txt");
    for (const TermFrame& f : runner.frames()) {
        EXPECT_EQ(f.bytes.find("CANARY"), std::string::npos);
        // Stricter than the test above: even the announcement must not go out.
        EXPECT_NE(f.message.op, RemoteOp::jobFile);
    }
}

TEST(RunnerJob, RefusesANeedOutsideTheSnapshotBeforeSendingAnything) {
    TestRunner runner([](const TermMessage& m) -> std::vector<TermFrame> {
        // The permitted a.txt comes first on purpose. That nothing of it is sent shows that the
        // whole list is checked before the first file goes.
        if (m.op == RemoteOp::jobStart) return {need("J-1", {"a.txt", ".env"})};
        return {};
    });
    RunnerClient client = clientFor(runner);
    Job job;
    RunnerJobResult r = job.run(client);
    EXPECT_EQ(r.outcome, RunnerOutcome::refused);
    EXPECT_EQ(r.reason, "the runner asked for .env, which is not in the snapshot");
    // The run may return before its job.cancel has reached the runner, so the test waits for the
    // second message before comparing.
    ASSERT_TRUE(runner.waitUntil([&] { return runner.ops().size() == 2; }));
    EXPECT_EQ(runner.ops(), (std::vector<std::string>{"job.start", "job.cancel"}));
    EXPECT_TRUE(inputFrames(runner).empty());
}

// Covers a dropped link, a refusal and an error message as answers to job.start. Each must end the
// run with its own outcome and reason, without using up the time allowed for an answer.
TEST(RunnerJob, EndsAtOnceWhenTheAnswerCannotCome) {
    struct Case {
        const char* why;
        std::function<std::vector<TermFrame>(TestRunner&, const TermMessage&)> script;
        RunnerOutcome outcome;
        std::string reason;
    } cases[] = {
        {"the link dropped before the answer",
         [](TestRunner& r, const TermMessage& m) {
             if (m.op == RemoteOp::jobStart) r.cutLatest();
             return std::vector<TermFrame>{};
         },
         RunnerOutcome::lost, "no answer to job.start"},
        {"refused",
         [](TestRunner&, const TermMessage& m) {
             if (m.op != RemoteOp::jobStart) return std::vector<TermFrame>{};
             return std::vector<TermFrame>{control(RemoteOp::jobRefused, RunnerJobRefused{"J-1", "bad job id"})};
         },
         RunnerOutcome::refused, "bad job id"},
        {"an error",
         [](TestRunner&, const TermMessage& m) {
             TermMessage e = RemotePayload::bare(RemoteOp::error, std::string(RemoteOp::jobStart));
             e.error = "bad job.start";
             if (m.op != RemoteOp::jobStart) return std::vector<TermFrame>{};
             return std::vector<TermFrame>{TermFrame::control(e)};
         },
         RunnerOutcome::refused, "bad job.start"},
    };
    for (Case& c : cases) {
        // The script needs the runner it is passed to, which does not exist yet while the lambda
        // is written. The pointer is set before a client is made, so it is valid by the first
        // message.
        TestRunner* self = nullptr;
        TestRunner runner([&](const TermMessage& m) { return c.script(*self, m); });
        self = &runner;
        RunnerClient client = clientFor(runner);
        // Far beyond the 30 seconds that resultWithin allows, so a client that waited for the
        // timeout would fail the test.
        client.timing.answer = 600;  // the run must not wait for it
        Job job;
        auto f = job.start(client);
        RunnerJobResult r = resultWithin(f);
        EXPECT_EQ(r.outcome, c.outcome) << c.why;
        EXPECT_EQ(r.reason, c.reason) << c.why;
    }
}

// Announces one returned file on the job's artefact stream; its bytes, if there are any, follow as
// separate output frames. A link has a target and no digest, and its size is the length of the
// target, as with 3 for "bin".
TermFrame artefact(const std::string& path, std::int64_t size, std::optional<std::string> sha,
                   std::optional<std::string> link = std::nullopt) {
    return control(RemoteOp::jobFile, RunnerJobFile{"J-1", "job:J-1:art", path, size, 0100644, std::move(link),
                                                    std::move(sha)});
}

TEST(RunnerJob, PlacesTheArtefactsAskedForInTheResultsFolder) {
    std::string bytes = "built\n";
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) return {need("J-1", {})};
        // Five claims, two of them good. out/bin comes whole in pieces of 2 and 4 bytes, and
        // out/latest is a link. out/bad has the right length but "xx" does not hash like "no",
        // out/cut gets 2 of 4 bytes, and out/gone is never announced.
        if (m.op == RemoteOp::jobSent)
            return {started("J-1"),
                    artefact("out/bin", 6, Crypto::sha256Hex(bytes)),
                    output("J-1", Kind::art, bytes.substr(0, 2)),
                    output("J-1", Kind::art, bytes.substr(2)),
                    artefact("out/latest", 3, std::nullopt, std::string("bin")),
                    artefact("out/bad", 2, Crypto::sha256Hex("no")),
                    output("J-1", Kind::art, "xx"),
                    artefact("out/cut", 4, Crypto::sha256Hex("abcd")),
                    output("J-1", Kind::art, "ab"),
                    exited("J-1", RunnerOutcome::done, 0, {"out/bin", "out/latest", "out/bad", "out/cut", "out/gone"})};
        return {};
    });
    RunnerClient client = clientFor(runner);
    Job job;
    RunnerJobResult r = job.run(client);
    EXPECT_EQ(r.outcome, RunnerOutcome::done);
    EXPECT_EQ(r.artifacts, (std::vector<std::string>{"out/bin", "out/latest"}));
    // Each entry is the path, a colon and the reason. The digest's reason itself starts with the
    // path, which is why out/bad appears twice.
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"out/bad: out/bad: the SHA-256 differs from the manifest",
                                                   "out/cut: not all bytes came", "out/gone: not received"}));
    std::ifstream placed(job.results / "out/bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(placed), {}), bytes);
    EXPECT_EQ(fs::read_symlink(job.results / "out/latest"), "bin");
    EXPECT_EQ(job.seen.states.back(), RemoteState::returning);
}

// A hostile lender's artefact links: each dangling or harmless as it comes, they would
// together lead out of the job's results folder. Those whose target has a link for a
// folder are refused and gone; the files and the other links stay, a3 ending on the kept
// a2/up among them.
TEST(RunnerJob, RefusesArtefactLinksThatTogetherLeadOutOfTheResultsFolder) {
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) return {need("J-1", {})};
        // Followed in turn, a2/up leads from out/a2 up to the results folder, and a3 leads there
        // through it. a0 would then climb two more levels to the test's top folder, and a1 would
        // reach the canary there. The last file also needs out/a1 to be a real folder.
        if (m.op == RemoteOp::jobSent)
            return {artefact("out/a0", 8, std::nullopt, std::string("a3/../..")),
                    artefact("out/a1", 10, std::nullopt, std::string("a0/canary")),
                    artefact("out/a2/up", 5, std::nullopt, std::string("../..")),
                    artefact("out/a3", 5, std::nullopt, std::string("a2/up")),
                    artefact("out/lib.so", 8, std::nullopt, std::string("lib.so.1")),
                    artefact("out/lib.so.1", 3, Crypto::sha256Hex("elf")),
                    output("J-1", Kind::art, "elf"),
                    artefact("out/a1/canary", 5, Crypto::sha256Hex("owned")),
                    output("J-1", Kind::art, "owned"),
                    exited("J-1", RunnerOutcome::done, 0,
                           {"out/a0", "out/a1", "out/a2/up", "out/a3", "out/lib.so", "out/lib.so.1", "out/a1/canary"})};
        return {};
    });
    RunnerClient client = clientFor(runner);
    Job job;
    std::ofstream(job.top.path() / "canary") << "canary";
    RunnerJobResult r = job.run(client);
    EXPECT_EQ(r.outcome, RunnerOutcome::done);
    EXPECT_EQ(r.artifacts,
              (std::vector<std::string>{"out/a2/up", "out/a3", "out/lib.so", "out/lib.so.1", "out/a1/canary"}));
    // out/a1 fails because out/a1/canary made a folder of that name, although the link was
    // announced before the file. out/a0 fails because its target passes through the link a3.
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"out/a1: out/a1 is a folder on this Mac",
                                                   "out/a0: out/a0: the link leads through another link"}));
    std::ifstream canary(job.top.path() / "canary");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(canary), {}), "canary");
    // Besides the canary's content, the names in the top folder are compared, so a new file placed
    // outside would show as well.
    std::set<std::string> outside;
    for (const auto& e : fs::directory_iterator(job.top.path())) outside.insert(e.path().filename().string());
    EXPECT_EQ(outside, (std::set<std::string>{"canary", "results", "work"}));
    EXPECT_EQ(fs::read_symlink(job.results / "out/lib.so"), "lib.so.1");
    const std::string inside = fs::canonical(job.results).string();
    for (const auto& e : fs::recursive_directory_iterator(job.results)) {
        if (!e.is_symlink()) continue;
        // Resolves the whole chain of links and also accepts a target that does not exist.
        const std::string to = fs::weakly_canonical(e.path()).string();
        // The added slash keeps a neighbour such as "J-10" from passing as something inside "J-1".
        EXPECT_TRUE(to == inside || to.starts_with(inside + "/")) << e.path() << " -> " << to;
    }
}

// A single breach discards the whole return, including valid artefacts that came before or after
// it. Only one entry is reported, under the requested path and not under the offending file.
TEST(RunnerJob, RefusesEveryArtefactWhenOneBreaksTheRules) {
    struct Case {
        const char* why;
        TermFrame announced;
        std::string breach;
    } cases[] = {
        {"not asked for", artefact("secrets/key", 1, Crypto::sha256Hex("k")),
         "the runner sent secrets/key, which was not asked for"},
        {"too big", artefact("out/huge", 1001, Crypto::sha256Hex("")), "out/huge is over 0 MB"},
        {"no digest", artefact("out/plain", 1, std::nullopt), "out/plain came without its SHA-256"},
    };
    for (const Case& c : cases) {
        TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
            if (m.op == RemoteOp::jobStart) return {need("J-1", {})};
            if (m.op == RemoteOp::jobSent)
                return {artefact("out/first", 1, Crypto::sha256Hex("1")), output("J-1", Kind::art, "1"), c.announced,
                        output("J-1", Kind::art, "z"), artefact("out/later", 1, Crypto::sha256Hex("2")),
                        output("J-1", Kind::art, "2"), exited("J-1", RunnerOutcome::done, 0, {})};
            return {};
        });
        RunnerClient client = clientFor(runner);
        // The limit makes 1001 bytes one too many. It is far below a megabyte, which is why the
        // expected message says 0 MB.
        client.maxArtifactBytes = 1000;
        Job job;
        RunnerJobResult r = job.run(client);
        EXPECT_TRUE(r.artifacts.empty()) << c.why;
        EXPECT_EQ(r.skipped, std::vector<std::string>{"out: " + c.breach}) << c.why;  // the request's paths
        // Not even the folder may be created, so nothing was placed early and then left behind.
        EXPECT_FALSE(fs::exists(job.results)) << c.why;
    }
}

TEST(RunnerJob, ASecondRunOnABusyLinkIsRefusedAtOnce) {
    // Can be fulfilled only once, as a second set_value throws. The refused run must therefore not
    // send a job.start of its own.
    std::promise<void> answered;
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) answered.set_value();
        if (m.op == RemoteOp::jobCancel) return {exited("J-1", RunnerOutcome::stopped, 143)};
        return {};
    });
    RunnerClient client = clientFor(runner);
    Job job;
    auto first = job.start(client);
    // Makes sure the first job occupies the link before the second is tried; otherwise either
    // could win.
    answered.get_future().wait();
    Job other;
    RunnerJobResult second = other.run(client);
    EXPECT_EQ(second.outcome, RunnerOutcome::refused);
    EXPECT_EQ(second.reason, "another job runs on this link");
    client.cancel();
    RunnerJobResult r = resultWithin(first);
    EXPECT_EQ(r.outcome, RunnerOutcome::stopped);
    // No started frame was ever sent, so the stop counts as coming before the start, and the
    // result says so even though the exit frame gave no reason.
    EXPECT_EQ(r.reason, "stopped before it started");
}

TEST(RunnerJob, GivesUpOnAMachineSilentAfterJobSent) {
    TestRunner runner([](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) return {need("J-1", {})};
        return {};
    });
    RunnerClient client = clientFor(runner);
    // Short times keep the test quick. Lease and grace add up to 2.5 seconds, and the expected
    // message gives 2.
    client.timing.runnerLease = 1;
    client.timing.answerGrace = 1.5;
    Job job;
    auto f = job.start(client);
    RunnerJobResult r = resultWithin(f);
    EXPECT_EQ(r.outcome, RunnerOutcome::lost);
    EXPECT_EQ(r.reason, "no answer to job.sent from Studio for 2 s");
}

// Checks that the client counts received bytes per stream and resumes from those counts, that a
// cancel asked for while disconnected is kept, and that output from before and after the break
// joins up.
TEST(RunnerJob, TakesTheJobUpAgainWithTheExactOffsetsAfterTheLinkDropped) {
    TestRunner* self = nullptr;
    std::atomic<int> attaches = 0;
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) return {need("J-1", {})};
        if (m.op == RemoteOp::jobSent) {
            // The frames are sent one by one, not returned together, so that the cut can be passed
            // along as the callback of the last one.
            self->send(started("J-1"));
            self->send(output("J-1", Kind::out, "0123456789"));
            self->send(output("J-1", Kind::err, "abc"));
            self->send(output("J-1", Kind::out, "!"), [&] { self->cutLatest(); });
            return {};
        }
        if (m.op == RemoteOp::jobAttach) {
            ++attaches;
            // The gap reports 10 and 5 lost bytes, which the client adds up to the 15 in its
            // notice. The output after it must still be delivered.
            return {started("J-1"), control(RemoteOp::jobGap, RunnerJobGap{"J-1", 10, 5}),
                    output("J-1", Kind::out, "tail\n")};
        }
        if (m.op == RemoteOp::jobCancel) return {exited("J-1", RunnerOutcome::stopped, 130)};
        return {};
    });
    self = &runner;
    RunnerClient client = clientFor(runner);
    client.timing.retry = 0.1;
    bool cancelled = false;
    client.beforeReattach = [&] {
        client.cancel();  // asked for while the link is down
        cancelled = true;
    };
    Job job;
    auto f = job.start(client);
    RunnerJobResult r = resultWithin(f);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(r.outcome, RunnerOutcome::stopped);
    EXPECT_EQ(attaches.load(), 1);

    std::vector<std::string> after;
    std::optional<RunnerJobAttach> attach;
    for (const TermFrame& f : runner.frames()) {
        if (f.kind != TermFrame::Kind::control) continue;
        if (f.message.op == RemoteOp::jobAttach) attach = RemotePayload::payload<RunnerJobAttach>(f.message);
        // The attach is set just before this check, so the list starts with job.attach itself and
        // index 1 is the message that follows it.
        if (attach) after.push_back(f.message.op);
    }
    ASSERT_TRUE(attach);
    // Standard output had "0123456789" and "!", 10 + 1 = 11 bytes; standard error had "abc", 3
    // bytes.
    EXPECT_EQ(*attach, (RunnerJobAttach{"J-1", 11, 3}));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1], "job.cancel");  // right after the attach
    EXPECT_EQ(job.seen.out, "0123456789!tail\n");
    // The notice goes to the error stream and directly follows "abc", which had no line end.
    // Standard output stays purely the job's own.
    EXPECT_EQ(job.seen.errText(), "abctavvan: 15 bytes of output were lost while the link was down\n");
}

// Two ways to lose a job that had started: no new link is accepted, or a link is accepted but the
// attach is answered with an error. The started flag must survive both.
TEST(RunnerJob, EndsLostWhenNoLinkComesBackOrTheMachineNoLongerAllowsThisOne) {
    for (bool revoked : {false, true}) {
        TestRunner* self = nullptr;
        TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
            if (m.op == RemoteOp::jobStart) return {need("J-1", {})};
            if (m.op == RemoteOp::jobSent) {
                // Set before the cut, so that a quick reconnect cannot slip in while links are
                // still accepted.
                self->refuseLinks(!revoked);
                self->send(started("J-1"), [&] { self->cutLatest(); });
                return {};
            }
            if (m.op == RemoteOp::jobAttach) {
                TermMessage e = RemotePayload::bare(RemoteOp::error, std::string(RemoteOp::jobAttach));
                e.error = "not allowed";
                return {TermFrame::control(e)};
            }
            return {};
        });
        self = &runner;
        RunnerClient client = clientFor(runner);
        client.timing.retry = 0.1;
        // With 600 seconds in the revoked case, only the runner's error can end the run in time.
        // In the other case it is this limit that must end it.
        client.timing.reattach = revoked ? 600 : 1.5;
        Job job;
        auto f = job.start(client);
        RunnerJobResult r = resultWithin(f);
        EXPECT_EQ(r.outcome, RunnerOutcome::lost);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.reason, revoked ? "Studio: not allowed" : "no link to Studio for 1 s");
    }
}

}  // namespace
}  // namespace runnerJobTest
