// A paired device's actions on the queue through the session host's answer: each says
// whether the queue operation acted, and a job gone meanwhile is "no longer waiting".

#include "ChildProcess.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace remoteQueueActionsTest {
namespace {

using Term::TermMessage;

const Term::RemoteGateway::Asker phone{"a2V5", "Phone", false};

std::optional<RemoteResult> ask(std::string_view op, const std::string& data) {
    TermMessage m;
    m.op = std::string(op);
    m.data = data;
    std::optional<TermMessage> reply = RemoteServices::answer(m, phone);
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->op, op);
    return RemotePayload::payload<RemoteResult>(*reply);
}

std::string action(const std::string& id, bool now) {
    return R"({"id":")" + id + R"(","now":)" + (now ? "true" : "false") + "}";
}

std::string join(std::int32_t holder, const std::string& label) {
    return JobQueue::join(holder, std::nullopt, label, "/w/project", false, true, std::nullopt, false, std::nullopt, false,
                          Clock::now());
}

TEST(RemoteQueueActions, EachActionSaysWhetherItActed) {
    ChildGuard holder = startChild([] {
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        return 1;
    });
    const std::string running = join(holder, "build");
    JobQueue::start(running, 600, Clock::now());
    const std::string first = join(::getpid(), "test"), second = join(::getpid(), "lint");

    struct Step {
        std::string id;
        bool now;
        bool ok;
        const char* message;
    };
    for (const Step& s : {Step{running, true, false, "This job is no longer waiting"},
                          Step{first, true, true, "Starting now"},
                          Step{second, false, true, "Removed from the queue"},
                          Step{second, false, false, "This job is no longer waiting"},
                          Step{"NO-SUCH-JOB", false, false, "This job is no longer waiting"},
                          Step{running, false, true, "Stopped"},
                          Step{running, false, false, "This job is no longer waiting"}}) {
        const std::optional<RemoteResult> r = ask(RemoteOp::queueAction, action(s.id, s.now));
        ASSERT_TRUE(r) << s.message;
        EXPECT_EQ(r->ok, s.ok) << s.id << " " << s.now;
        EXPECT_EQ(r->message, s.message) << s.id << " " << s.now;
    }
    EXPECT_EQ(waitChild(holder), 128 + SIGTERM);
}

TEST(RemoteQueueActions, MovesAndSimulatorShutdowns) {
    const std::string first = join(::getpid(), "test");
    join(::getpid(), "lint");
    EXPECT_FALSE(ask(RemoteOp::queueMove, R"({"id":")" + first + R"(","to":"top"})"));
    std::optional<RemoteResult> r = ask(RemoteOp::queueMove, R"({"id":"NO-SUCH-JOB","to":"first"})");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->messageRu, "Эта задача уже не ждёт");

    for (const std::string& bad : {std::string("{"), std::string(R"({"udid":"nope"})")}) {
        r = ask(RemoteOp::simShutdown, bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->message, "This simulator is no longer running");
        EXPECT_EQ(r->messageHe, "הסימולטור כבר לא פועל");
    }
}

}  // namespace
}  // namespace remoteQueueActionsTest
