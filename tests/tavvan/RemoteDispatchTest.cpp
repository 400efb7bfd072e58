// The session host's answer to paired devices' requests: which requests get no reply,
// the replies' ops and sessions, and the line each acting request leaves with the device
// that asked, before it acts.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemotePowerHistory.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <sys/stat.h>

namespace remoteDispatchTest {
namespace {

using Term::TermMessage;

const Term::RemoteGateway::Asker phone{"a2V5LW9mLXBob25l", "Anna's iPhone", true};

TermMessage request(std::string_view op, std::optional<std::string> data = std::nullopt) {
    TermMessage m;
    m.op = std::string(op);
    m.data = std::move(data);
    return m;
}

std::vector<std::string> deviceLines() {
    std::vector<std::string> lines;
    std::istringstream in(Files::read(RemoteIdentity::path("device-requests.jsonl")).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RemoteDispatch, RequestsThatCannotBeReadGetNoReplyAndLeaveNoLine) {
    for (const TermMessage& m : {request("vantor.nonsense"), request("vantor.STATUS"), request(RemoteOp::quit),
                                 request(RemoteOp::quit, "{not json"), request(RemoteOp::uninstall, R"({"path":3})"),
                                 request(RemoteOp::clean, R"({"ids":[]})"), request(RemoteOp::powerHistory, "[]")}) {
        EXPECT_FALSE(RemoteServices::answer(m, phone)) << m.op << " " << m.data.value_or("");
    }
    EXPECT_TRUE(deviceLines().empty());
}

TEST(RemoteDispatch, AnActingRequestIsRecordedWithItsDeviceBeforeItsAnswer) {
    const std::string nowhere = "/opt/no-such-app-here";
    const std::optional<TermMessage> reply =
        RemoteServices::answer(request(RemoteOp::uninstall, R"({"path":")" + nowhere + R"(","quitFirst":true})"), phone);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->op, RemoteOp::uninstall);
    EXPECT_FALSE(reply->session);
    const std::optional<RemoteResult> result = RemotePayload::payload<RemoteResult>(*reply);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->message, "No such app is installed on this Mac");

    const std::vector<std::string> lines = deviceLines();
    ASSERT_EQ(lines.size(), 1u);
    const Json::Value line = Json::Value::parse(lines[0], Json::Form::wire);
    EXPECT_EQ(line.member("device")->asText(), phone.id);
    EXPECT_EQ(line.member("name")->asText(), "Anna's iPhone");
    EXPECT_EQ(line.member("op")->asText(), "vantor.uninstall");
    EXPECT_TRUE(line.member("relayed")->asBool());
    EXPECT_LT(std::abs(Clock::secondsSince1970(line.member("date")->asDate()) - Clock::secondsSince1970(Clock::now())), 600);
    struct stat st {};
    ASSERT_EQ(::stat(RemoteIdentity::path("device-requests.jsonl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Reading requests leave no line.
    ASSERT_TRUE(RemoteServices::answer(request(RemoteOp::history), phone));
    EXPECT_EQ(deviceLines().size(), 1u);
}

TEST(RemoteDispatch, AnInternetGuardCommandIsAnsweredByTheGuardAndRecordedWithTheDevice) {
    const TermMessage pause = request(RemoteOp::netGuard, R"({"action":"pause","minutes":15})");
    const std::size_t before = deviceLines().size();
    auto answered = [&] {
        const std::optional<TermMessage> reply = RemoteServices::answer(pause, phone);
        EXPECT_TRUE(reply);
        if (!reply) return RemoteResult{};
        EXPECT_EQ(reply->op, RemoteOp::netGuard);
        return RemotePayload::payload<RemoteResult>(*reply).value_or(RemoteResult{});
    };
    const RemoteResult off = answered();
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.message, "The internet guard is not running on this Mac");

    NetGuardStatus guard;
    guard.enabled = true;
    guard.active = "eth";
    guard.date = Clock::now();
    guard.links = {{{"eth", "Wired", "eth0", true, false}, true, false, NetGuardHealth::ok, std::nullopt}};
    const std::filesystem::path directory = VantorStore::directory();
    std::filesystem::create_directories(directory);
    ASSERT_TRUE(Files::writeAtomically(directory / NetGuardFiles::statusName, *Json::toJson(guard, Json::Form::reference)));
    const RemoteResult paused = answered();
    EXPECT_TRUE(paused.ok) << paused.message;
    EXPECT_EQ(paused.message, "Guard paused for 15 min");

    const std::vector<std::string> lines = deviceLines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(Json::Value::parse(lines.back(), Json::Form::wire).member("op")->asText(), "vantor.netguard");
}

TEST(RemoteDispatch, TheDeviceRecordIsKeptToAboutOneMebibyte) {
    RemoteIdentity::ensureDirectory();
    const std::string big(1'100'000, 'x');
    ASSERT_TRUE(Files::writeAtomically(RemoteIdentity::path("device-requests.jsonl"), big));
    ASSERT_TRUE(RemoteServices::answer(request(RemoteOp::updateTestFlight, R"({"path":"/opt/Tool.app"})"), phone));
    EXPECT_EQ(Files::read(RemoteIdentity::path("device-requests.jsonl.1")).value_or("").size(), big.size());
    EXPECT_EQ(deviceLines().size(), 1u);
}

TEST(RemoteDispatch, HistoryAndPowerHistoryAnswerUnderTheirOps) {
    VantorStore::log({Clock::now(), "owner", "quit_app", 12, "Writer", "iPhone"});
    std::optional<TermMessage> reply = RemoteServices::answer(request(RemoteOp::history), phone);
    ASSERT_TRUE(reply);
    const auto actions = RemotePayload::payload<std::vector<RemoteAction>>(*reply);
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->size(), 1u);
    EXPECT_EQ(actions->at(0).kind, "quit_app");

    // A step of 0 over a hundred years is widened to at most 100 bars.
    const double now = Clock::secondsSince1970(Clock::now());
    const RemotePowerQuery query{Clock::fromSecondsSince1970(now - 100 * 365.25 * 86400), Clock::fromSecondsSince1970(now), 0,
                                 "Nowhere/Else"};
    reply = RemoteServices::answer(request(RemoteOp::powerHistory, Json::toJson(query, Json::Form::wire)), phone);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->op, RemoteOp::powerHistory);
    const auto history = RemotePayload::payload<RemotePowerHistory>(*reply);
    ASSERT_TRUE(history);
    EXPECT_LE(history->bars.size(), 100u);
}

}  // namespace
}  // namespace remoteDispatchTest
