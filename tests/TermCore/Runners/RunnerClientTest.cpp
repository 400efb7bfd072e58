/*
 * Tests the client that asks another machine whether it takes jobs, against a scripted TestRunner.
 * An offer opens a link when there is none, by the target's address or, without one, by looking
 * the machine's id up in a discovery registry; later requests reuse that link until it is closed.
 * A failed offer returns nothing, and lastError then holds the reason if there is one. The
 * runner's count of accepted links shows whether a link was reused, opened anew or never tried.
 */
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "TestRunner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace runnerClientTest {
namespace {

using Term::TermFrame;
using Term::TermMessage;

RunnerOfferReply studioReply() { return RunnerOfferReply::make(true, "free", {"simulator"}, "Studio", "1.0", 8192); }

// The reply is captured by value, because the script runs long after this function's argument is
// gone.
TestRunner::Script offering(RunnerOfferReply reply) {
    return [reply](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::runnerOffer) return {TermFrame::control(RemotePayload::message(RemoteOp::runnerOffer, reply))};
        return {};
    };
}

// Each client gets a newly generated key. Without a registry it depends on the target's address.
RunnerClient client(const RunnerTarget& target, std::shared_ptr<Discovery::Registry> discovery = nullptr) {
    return RunnerClient(target, Crypto::X25519Key::generate(), std::nullopt, "Sender", std::move(discovery));
}

TEST(RunnerClient, AsksForAnOfferOverOneLinkKeptBetweenRequests) {
    TestRunner runner(offering(studioReply()));
    RunnerClient c = client(runner.target());
    EXPECT_EQ(c.offer(10), studioReply());
    EXPECT_EQ(c.offer(10), studioReply());
    EXPECT_EQ(runner.accepted(), 1);
    std::vector<TermFrame> frames = runner.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], TermFrame::control(RemotePayload::bare(RemoteOp::runnerOffer)));  // no data, no session
    c.close();
    // The runner notices the closed link on its own time, so the test waits for it instead of
    // checking at once. The next offer then opens a second link by itself.
    EXPECT_TRUE(runner.waitUntil([&] { return runner.closedLinks() == 1; }));
    EXPECT_EQ(c.offer(10), studioReply());
    EXPECT_EQ(runner.accepted(), 2);
}

TEST(RunnerClient, TellsWhyThereIsNoOffer) {
    struct Case {
        const char* why;
        TestRunner::Script script;
        std::string lastError;
    } cases[] = {
        {"an error answer",
         [](const TermMessage&) {
             TermMessage e = RemotePayload::bare(RemoteOp::error, std::string(RemoteOp::runnerOffer));
             e.error = "not allowed";
             return std::vector<TermFrame>{TermFrame::control(e)};
         },
         "not allowed"},
        {"silence", [](const TermMessage&) { return std::vector<TermFrame>{}; }, "no answer"},
    };
    // Each case has its own runner and client, so no error is carried over from the one before.
    // The 0.5 s is the time the silent case has to wait out.
    for (Case& c : cases) {
        TestRunner runner(c.script);
        RunnerClient rc = client(runner.target());
        EXPECT_EQ(rc.offer(0.5), std::nullopt) << c.why;
        EXPECT_EQ(rc.lastError(), c.lastError) << c.why;
    }

    // A reply that does not decode leaves the last error as it was.
    TestRunner garbled([](const TermMessage&) {
        TermMessage m = RemotePayload::bare(RemoteOp::runnerOffer);
        // "free" is a string where a boolean belongs, so decoding fails although the message
        // itself is well formed. No error came before it, so lastError stays empty.
        m.data = R"({"free":"yes"})";
        return std::vector<TermFrame>{TermFrame::control(m)};
    });
    RunnerClient g = client(garbled.target());
    EXPECT_EQ(g.offer(10), std::nullopt);
    EXPECT_EQ(g.lastError(), std::nullopt);
}

TEST(RunnerClient, FailsALinkBeforeAnyNetworkWorkWhenTheKeyIsBad) {
    TestRunner runner(offering(studioReply()));
    RunnerTarget target = runner.target();
    // An X25519 public key has 32 bytes; 31 make it unusable. The count of 0 accepted links below
    // shows that the key is checked before any connection is opened.
    target.key.raw = std::string(31, 'k');
    RunnerClient c = client(target);
    EXPECT_EQ(c.offer(1), std::nullopt);
    EXPECT_EQ(c.lastError(), "bad key");
    EXPECT_EQ(runner.accepted(), 0);
}

// Three services are announced: one with another id, one with none and the right one. With the
// address removed the client has to search, and it must not even connect to the first two.
TEST(RunnerClient, FindsOnlyTheMachineWhoseIdMatches) {
    TestRunner runner(offering(studioReply()));
    TestRunner other(offering(RunnerOfferReply::make(false, "busy", {}, "Other", "1.0", 0)));
    auto registry = Discovery::inMemory();
    auto a = registry->publish("other", "_tavrinvantor._tcp", other.port(), {{"id", "m-2"}});
    auto b = registry->publish("noid", "_tavrinvantor._tcp", other.port(), {});
    auto d = registry->publish("studio", "_tavrinvantor._tcp", runner.port(), {{"id", "m-1"}});
    RunnerTarget target = runner.target("m-1");
    target.address.reset();
    RunnerClient c = client(target, registry);
    EXPECT_EQ(c.offer(10), studioReply());
    EXPECT_EQ(other.accepted(), 0);

    RunnerTarget missing = runner.target("m-9", "Attic");
    missing.address.reset();
    RunnerClient m = client(missing, registry);
    // Shortens the search, since this machine is never announced and the client would wait the
    // full time for it.
    m.timing.find = 0.3;
    EXPECT_EQ(m.offer(1), std::nullopt);
    EXPECT_EQ(m.lastError(), "Attic is not on this network");
}

TEST(RunnerClient, ReportsALinkTheMachineRefuses) {
    TestRunner runner(offering(studioReply()));
    runner.refuseLinks(true);
    RunnerClient c = client(runner.target());
    EXPECT_EQ(c.offer(1), std::nullopt);
    ASSERT_TRUE(c.lastError());
    // A refused link must be told apart from a machine that stays silent; the exact wording is
    // left open.
    EXPECT_NE(*c.lastError(), "no answer");
}

TEST(RunnerClient, TwoCallersThatNeedALinkAtOnceShareOne) {
    TestRunner runner(offering(studioReply()));
    RunnerClient c = client(runner.target());
    std::shared_ptr<Remote::SecureChannel> first, second;
    // `first` is written on the other thread and read only after join, so it needs no lock. Both
    // callers must get the same channel object, not just two that work.
    std::thread t([&] { first = c.connect(); });
    second = c.connect();
    t.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(runner.accepted(), 1);
}

TEST(RunnerEndpoint, ReadsHostAndPort) {
    EXPECT_EQ(RunnerEndpoint::parse("127.0.0.1:4100"), (RunnerEndpoint{"127.0.0.1", 4100}));
    EXPECT_EQ(RunnerEndpoint::parse("[::1]:22"), (RunnerEndpoint{"::1", 22}));
    EXPECT_EQ(RunnerEndpoint::parse("studio.local:65535"), (RunnerEndpoint{"studio.local", 65535}));
    // Ports run from 1 to 65535, so 0 and 65536 fail, as does "8x" with its trailing letter.
    // "::1:80" is refused because an IPv6 address without brackets leaves open where the port
    // begins.
    for (const char* bad : {"", "host", ":80", "host:", "host:0", "host:65536", "host:8x", "::1:80", "[]:80"})
        EXPECT_EQ(RunnerEndpoint::parse(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace runnerClientTest
