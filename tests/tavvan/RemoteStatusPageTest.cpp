// The status page and the queue page as the session host answers them: the provider with
// the least quota left, the live AI sessions counted by state, whether a proposal waits,
// the connector with and without grants, and the quota rows only where the host keeps them.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TestFolder.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

namespace remoteStatusPageTest {
namespace {

using Term::TermMessage;
using Window = AIQuota::Window;

const Term::RemoteGateway::Asker phone{"cGhvbmU", "Phone", false};

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// A provider read at 1000 s with five-hour and weekly windows of these remainders.
AIQuota::Provider read(std::string id, std::vector<Window> windows) {
    return AIQuota::Provider(std::move(id), std::move(windows), at(1000));
}

TEST(RemoteStatusPage, TheTightestQuotaIsTheProviderWithTheLeastLeftTheFirstOnATie) {
    const Date now = at(2000);
    struct Case {
        std::string name;
        AIQuota quota;
        std::optional<std::pair<std::string, std::int64_t>> expected;
    };
    const std::vector<Case> cases = {
        {"no providers", {}, std::nullopt},
        {"tie keeps the first",
         {{read("codex", {Window(Window::Kind::fiveHour, std::nullopt, 40), Window(Window::Kind::week, std::nullopt, 12)}),
           read("claude", {Window(Window::Kind::fiveHour, std::nullopt, 12)})}},
         std::pair{std::string("Codex"), std::int64_t{12}}},
        {"the smaller later provider wins",
         {{read("claude", {Window(Window::Kind::fiveHour, std::nullopt, 30)}),
           read("agy", {Window(Window::Kind::week, std::nullopt, 7)})}},
         std::pair{std::string("Gemini"), std::int64_t{7}}},
        {"a provider never read is passed over however small",
         {{AIQuota::Provider("claude", {Window(Window::Kind::fiveHour, std::nullopt, 1)}),
           read("codex", {Window(Window::Kind::fiveHour, std::nullopt, 50)})}},
         std::pair{std::string("Codex"), std::int64_t{50}}},
        {"a window that reset since its reading is passed over",
         {{read("claude", {Window(Window::Kind::fiveHour, std::nullopt, 2, at(1500))}),
           read("codex", {Window(Window::Kind::fiveHour, std::nullopt, 60, at(9000))})}},
         std::pair{std::string("Codex"), std::int64_t{60}}},
        {"only providers without a current window", {{read("claude", {})}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tightest = RemoteServices::tightestQuota(c.quota, now);
        ASSERT_EQ(tightest.has_value(), c.expected.has_value());
        if (!tightest) continue;
        EXPECT_EQ(tightest->name, c.expected->first);
        EXPECT_EQ(tightest->left, c.expected->second);
    }
}

std::optional<RemoteStatus> askStatus(const RemoteServices::HostParts& host) {
    TermMessage m;
    m.op = std::string(RemoteOp::status);
    const std::optional<TermMessage> reply = RemoteServices::answer(m, phone, host);
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->op, RemoteOp::status);
    return RemotePayload::payload<RemoteStatus>(*reply);
}

LiveProgressItem item(std::string id, LiveProgressState state) {
    LiveProgressItem i;
    i.id = std::move(id);
    i.state = state;
    return i;
}

TEST(RemoteStatusPage, TheHostsFieldsAreFilledFromItsSessionsQuotaAndProposal) {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::now();
    VantorStore::saveStatus(snapshot);
    const Date now = Clock::now();
    const AIQuota quota{{AIQuota::Provider("claude", {Window(Window::Kind::fiveHour, std::nullopt, 12)}, now),
                         AIQuota::Provider("codex", {Window(Window::Kind::week, std::nullopt, 12)}, now)}};
    ASSERT_TRUE(Files::writeAtomically(AIQuotaReader::url(), Json::toJson(quota, Json::Form::store).value()));

    // Outside the session host: no sessions, no proposal, the connector off without grants.
    std::optional<RemoteStatus> page = askStatus({});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->aiWaiting, 0);
    EXPECT_EQ(page->aiWorking, 0);
    EXPECT_EQ(page->aiProposal, false);
    EXPECT_EQ(page->aiQuotaName, "Claude");
    EXPECT_EQ(page->aiQuotaLeft, 12);
    EXPECT_EQ(page->claudeRemote, false);
    EXPECT_EQ(page->claudeConnections, 0);
    EXPECT_FALSE(page->claudeLastCall);

    // The host's sessions, given the multiplexer's terminals; a waiting proposal.
    RemoteServices::HostParts host;
    std::vector<std::size_t> terminalsSeen;
    host.quilloTerminals = [] { return std::vector<QuilloTerminal>(2); };
    host.liveItems = [&](const std::vector<QuilloTerminal>& terminals) {
        terminalsSeen.push_back(terminals.size());
        return std::vector<LiveProgressItem>{item("a", LiveProgressState::waiting), item("b", LiveProgressState::working),
                                             item("c", LiveProgressState::done), item("d", LiveProgressState::waiting)};
    };
    VantorStore::addSuggestion(QuitSuggestion::make("ai", "memory", {{"Xcode", "/opt/Xcode.app", std::nullopt, 1, 1, 1}}));
    page = askStatus(host);
    ASSERT_TRUE(page);
    EXPECT_EQ(terminalsSeen, std::vector<std::size_t>{2});
    EXPECT_EQ(page->aiWaiting, 2);
    EXPECT_EQ(page->aiWorking, 1);
    EXPECT_EQ(page->aiProposal, true);
}

TEST(RemoteStatusPage, TheConnectorsGrantsGiveTheConnectionsAndTheLatestCallOfAny) {
    TestFolder remote;
    RemoteIdentity::setFolderOverride(remote.path());
    ClaudeRemote::Settings settings;
    settings.enabled = true;
    ClaudeRemote::saveSettings(settings);
    for (const char* id : {"g1", "g2", "g3"})
        ClaudeRemote::addGrant(id, ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    std::optional<RemoteStatus> page = askStatus({});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->claudeRemote, true);
    EXPECT_EQ(page->claudeConnections, 3);
    EXPECT_FALSE(page->claudeLastCall) << "no grant has been called yet";

    // The latest call of any grant, not the last one recorded nor the first grant's.
    ClaudeRemote::recordCall("g1", "read_file", at(5000));
    ClaudeRemote::recordCall("g2", "mac_info", at(7000));
    ClaudeRemote::recordCall("g1", "list_directory", at(6000));
    ClaudeRemote::revokeGrant("g3");
    page = askStatus({});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->claudeConnections, 2);
    EXPECT_EQ(page->claudeLastCall, at(7000));

    // A grants file that does not decode: the page still comes, with no connections.
    ASSERT_TRUE(Files::writeAtomically(remote / "claude-grants.json", "[{\"id\": 5}]"));
    page = askStatus({});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->claudeConnections, 0);
    EXPECT_FALSE(page->claudeLastCall);
    RemoteIdentity::setFolderOverride(std::nullopt);
}

TEST(RemoteStatusPage, AStoredSnapshotNineSecondsOldIsUsedAndOneElevenSecondsOldIsMeasuredAfresh) {
    for (const auto& [age, stored] : {std::pair{9.0, true}, std::pair{11.0, false}}) {
        VantorSnapshot snapshot;
        snapshot.metrics.timestamp = Clock::fromSecondsSince1970(Clock::secondsSince1970(Clock::now()) - age);
        snapshot.metrics.cpu.logicalCores = 977;
        VantorStore::saveStatus(snapshot);
        const std::optional<RemoteStatus> page = askStatus({});
        ASSERT_TRUE(page) << age;
        EXPECT_EQ(page->cores == 977, stored) << age << " s old: " << page->cores << " cores";
    }
}

TEST(RemoteStatusPage, TheQueuePageCarriesTheQuotaRowsOfTheHostsQuota) {
    const Date now = Clock::now();
    const AIQuota cache{{AIQuota::Provider("claude", {Window(Window::Kind::week, std::nullopt, 55)}, now, std::nullopt, now)}};
    RemoteServices::HostParts host;
    EXPECT_FALSE(RemoteServices::queuePage(host).quota);

    host.quota = std::make_shared<const LinkQuota>(LinkQuota::Seams{
        [&] { return cache; }, [] { return std::vector<AIQuotaHistory::Point>{}; },
        [](const std::vector<std::string>&) { ADD_FAILURE() << "a fresh cache was read again"; }});
    TermMessage m;
    m.op = std::string(RemoteOp::queue);
    const std::optional<TermMessage> reply = RemoteServices::answer(m, phone, host);
    ASSERT_TRUE(reply);
    const std::optional<RemoteQueue> page = RemotePayload::payload<RemoteQueue>(*reply);
    ASSERT_TRUE(page && page->quota);
    ASSERT_EQ(page->quota->providers.size(), 1u);
    EXPECT_EQ(page->quota->providers[0].name, "Claude");
    ASSERT_EQ(page->quota->providers[0].windows.size(), 1u);
    EXPECT_EQ(page->quota->providers[0].windows[0].remaining, 55);
    EXPECT_TRUE(page->quota->providers[0].windows[0].week);
}

}  // namespace
}  // namespace remoteStatusPageTest
