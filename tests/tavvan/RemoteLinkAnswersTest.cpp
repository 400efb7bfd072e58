// The session host's answers behind a real remote gateway and a paired phone's secure
// link: a burst of slow requests all answered, a few at a time, within the files an owner's
// process may open, the link still answering after it, and an acting request recorded under
// the name the phone was paired with.

#include "LinkCore/PushStoreFixture.hpp"
#include "Platform/Discovery.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/Wire/RemoteCleanup.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemoteStatusRows.hpp"
#include "TermCore/Gateway/GatewayPeers.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sys/resource.h>

namespace remoteLinkAnswersTest {
namespace {

using namespace std::chrono_literals;
using gatewayPeers::DeviceLink;
using Term::TermMessage;

class RemoteLinkAnswers : public PushStoreTest {
protected:
    void SetUp() override {
        // The files an owner's session may open at once (root's limit may be far higher).
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &keptLimit), 0);
        rlimit owner = keptLimit;
        owner.rlim_cur = std::min<rlim_t>(keptLimit.rlim_cur, 1024);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &owner), 0);
        PushStoreTest::SetUp();
        RemoteIdentity::identityKey();
        pair({&phone});
        host = std::make_unique<fakeHost::FakeHost>(socket, [](Term::TermConnection& client, const Term::TermFrame& frame) {
            if (frame.kind != Term::TermFrame::Kind::control || frame.message.op != "list") return;
            TermMessage sessions = Term::controlMessage("sessions");
            sessions.sessions = std::vector<Term::TermSessionInfo>{};
            client.send(Term::TermFrame::control(sessions));
        });
        Term::RemoteGateway::Options options;
        options.discovery = Discovery::inMemory();
        options.listenHost = "127.0.0.1";
        gateway = Term::RemoteGateway::make(socket, options);
        gateway->useRelay = false;
        // The session host's own answer, watched for how many run at once.
        gateway->servicesFrom = [this](const TermMessage& request, const Term::RemoteGateway::Asker& asker) {
            {
                std::lock_guard lock(mutex);
                most = std::max(most, ++running);
            }
            std::optional<TermMessage> reply = RemoteServices::answer(request, asker);
            std::lock_guard lock(mutex);
            --running;
            return reply;
        };
        gateway->start();
        ASSERT_TRUE(waitFor([&] { return gateway->state().port.has_value(); }, 20));
    }
    // The gateway goes before the host it talks to.
    void TearDown() override {
        if (gateway) gateway->stop();
        PushStoreTest::TearDown();
        ::setrlimit(RLIMIT_NOFILE, &keptLimit);
    }

    rlimit keptLimit{};
    Phone phone;
    TestFolder hostFolder;
    const std::string socket = (hostFolder.path() / "term.sock").string();
    std::unique_ptr<fakeHost::FakeHost> host;
    std::shared_ptr<Term::RemoteGateway> gateway;
    std::mutex mutex;
    int running = 0, most = 0;
};

TEST_F(RemoteLinkAnswers, FiftyRunningAppListsAskedAtOnceAreAllAnsweredAtMostFourAtATime) {
    DeviceLink link(phone, DeviceLink::tcp(gateway->state().port.value_or(0)));
    ASSERT_TRUE(link.waitReady());
    for (int i = 0; i < 50; ++i) link.send(RemotePayload::bare(RemoteOp::running));
    for (int i = 0; i < 50; ++i) {
        const std::optional<TermMessage> answer = link.next(60s);
        ASSERT_TRUE(answer) << "answer " << i << ", link " << link.end();
        EXPECT_EQ(answer->op, RemoteOp::running);
        EXPECT_TRUE(RemotePayload::payload<std::vector<RemoteRunningApp>>(*answer)) << i;
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_LE(most, 4);
    }

    // The link still answers, and an acting request is recorded under the phone's paired name.
    link.send(RemotePayload::message(RemoteOp::updateTestFlight, RemoteTestFlight{"/opt/Tool"}));
    const std::optional<TermMessage> answer = link.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->op, RemoteOp::updateTestFlight);
    const std::string record = Files::read(RemoteIdentity::path("device-requests.jsonl")).value_or("");
    ASSERT_EQ(std::count(record.begin(), record.end(), '\n'), 1) << record;
    const Json::Value line = Json::Value::parse(record.substr(0, record.size() - 1), Json::Form::wire);
    EXPECT_EQ(line.member("device")->asText(), phone.id());
    EXPECT_EQ(line.member("name")->asText(), "phone");
    EXPECT_EQ(line.member("op")->asText(), "vantor.update.testflight");
    EXPECT_FALSE(line.member("relayed")->asBool());
}

TEST_F(RemoteLinkAnswers, ARequestTheAnswerCannotReadComesBackAsUnknownOpAndActsOnNothing) {
    DeviceLink link(phone, DeviceLink::tcp(gateway->state().port.value_or(0)));
    ASSERT_TRUE(link.waitReady());
    TermMessage noSession = RemotePayload::bare(RemoteOp::externalSend);
    noSession.data = R"({"text":"ls"})";
    TermMessage badPayload = RemotePayload::bare(RemoteOp::quit);
    badPayload.data = R"({"pid":"one"})";
    TermMessage noIds = RemotePayload::bare(RemoteOp::clean);
    noIds.data = R"({"ids":[]})";
    TermMessage top = RemotePayload::bare(RemoteOp::queueMove);
    top.data = R"({"id":"X","to":"top"})";
    for (const TermMessage& m : {RemotePayload::bare("vantor.nonsense"), noSession, RemotePayload::bare(RemoteOp::externalRead),
                                 badPayload, noIds, top}) {
        link.send(m);
        const std::optional<TermMessage> answer = link.next();
        ASSERT_TRUE(answer) << m.op;
        TermMessage expected = Term::controlMessage("error");
        expected.error = "unknown op " + m.op;
        EXPECT_EQ(*answer, expected) << m.op;
    }
    EXPECT_FALSE(Files::exists(RemoteIdentity::path("device-requests.jsonl")));
}

}  // namespace
}  // namespace remoteLinkAnswersTest
