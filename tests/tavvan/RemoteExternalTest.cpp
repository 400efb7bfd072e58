// tmux panes as a paired device's outside terminals, through the session host's answer,
// on a tmux server of the test's own: list, read, type, and the replies' session.

#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace remoteExternalTest {
namespace {

using Term::TermMessage;

const Term::RemoteGateway::Asker phone{"a2V5", "Phone", false};

TermMessage request(std::string_view op, std::optional<std::string> session, std::optional<std::string> data = {}) {
    TermMessage m;
    m.op = std::string(op);
    m.session = std::move(session);
    m.data = std::move(data);
    return m;
}

// A tmux server of its own (TMUX_TMPDIR) with one session running a shell.
class OwnTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        ::setenv("TMUX_TMPDIR", dir.path().c_str(), 1);
        ::unsetenv("TMUX");
        ASSERT_EQ(std::system("tmux new-session -d -s remote -x 80 -y 24 'sh -c \"echo ready; exec cat\"'"), 0);
    }
    void TearDown() override { (void)std::system("tmux kill-server >/dev/null 2>&1"); }

    std::optional<RemoteResult> result(const TermMessage& m, const std::optional<std::string>& session) {
        std::optional<TermMessage> reply = RemoteServices::answer(m, phone);
        if (!reply) return std::nullopt;
        EXPECT_EQ(reply->session, session);
        return RemotePayload::payload<RemoteResult>(*reply);
    }

    TestFolder dir;
};

TEST_F(OwnTmux, ListsReadsAndTypesIntoAPane) {
    std::optional<TermMessage> reply = RemoteServices::answer(request(RemoteOp::external, std::nullopt), phone);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->session);
    const auto sessions = RemotePayload::payload<std::vector<ExternalSession>>(*reply);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    const std::string id = sessions->front().id;

    std::optional<RemoteResult> sent = result(request(RemoteOp::externalSend, id, R"({"text":"hello from the phone"})"), id);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->ok);
    EXPECT_EQ(sent->message, "Sent");
    const auto log = VantorStore::recentActions(5);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "terminal_input");
    EXPECT_EQ(log[0].name, "tmux");
    EXPECT_EQ(log[0].detail, "iPhone");

    std::optional<RemoteResult> read;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        read = result(request(RemoteOp::externalRead, id), id);
        ASSERT_TRUE(read);
        if (read->message.find("hello from the phone") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_TRUE(read->ok);
    EXPECT_NE(read->message.find("hello from the phone"), std::string::npos) << read->message;

    // 8 MiB of typing is answered either way, logged once, and the pane still answers.
    sent = result(request(RemoteOp::externalSend, id, R"({"text":")" + std::string(8 << 20, 'y') + R"("})"), id);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->message == "Sent" || sent->message == "Not sent") << sent->message.substr(0, 80);
    EXPECT_EQ(VantorStore::recentActions(5).size(), 2u);
    EXPECT_TRUE(result(request(RemoteOp::externalRead, id), id)->ok);
}

TEST_F(OwnTmux, WithoutASessionThereIsNoReplyAndAClosedPaneCannotBeRead) {
    EXPECT_FALSE(RemoteServices::answer(request(RemoteOp::externalRead, std::nullopt), phone));
    EXPECT_FALSE(RemoteServices::answer(request(RemoteOp::externalSend, std::nullopt, R"({"text":"x"})"), phone));
    EXPECT_TRUE(VantorStore::recentActions(5).empty());

    const std::string gone = "tmux|%999";
    std::optional<RemoteResult> read = result(request(RemoteOp::externalRead, gone), gone);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->ok);
    EXPECT_EQ(read->message, "This session cannot be read (closed, or tmux is not running)");
    std::optional<RemoteResult> sent = result(request(RemoteOp::externalSend, gone, R"({"text":"x"})"), gone);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->message, "Not sent");
    EXPECT_EQ(VantorStore::recentActions(5).size(), 1u) << "typing is logged also when it failed";
}

}  // namespace
}  // namespace remoteExternalTest
