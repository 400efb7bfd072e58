// The quit proposal a paired device sees on its AI page and the owner's answers to it: how
// long a proposal is shown, how its items are rounded, which answers are refused, and what
// an accepted answer leaves for the application.

#include "RemoteCore/Wire/RemoteAI.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <array>

namespace remoteProposalsTest {
namespace {

using Term::TermMessage;

const Term::RemoteGateway::Asker phone{"cGhvbmU", "Phone", true};

std::optional<TermMessage> ask(std::string_view op, std::optional<std::string> data = std::nullopt,
                               const RemoteServices::HostParts& host = {}) {
    TermMessage m;
    m.op = std::string(op);
    m.data = std::move(data);
    return RemoteServices::answer(m, phone, host);
}

// A pending suggestion made `age` seconds ago: Xcode (1500 MiB, 12.5 %), Safari (12.4 %)
// and Mail, which the owner both quit and kept.
QuitSuggestion suggestion(double age) {
    QuitSuggestion s = QuitSuggestion::make("ai", "the build needs memory",
                                            {{"Xcode", "/opt/Xcode.app", std::nullopt, 10, 12.5, 1'572'864'000},
                                             {"Safari", "/opt/Safari.app", std::nullopt, 11, 12.4, (1U << 20) - 1},
                                             {"Mail", "/opt/Mail.app", std::nullopt, 12, -2.5, 0}});
    s.created = Clock::fromSecondsSince1970(Clock::secondsSince1970(Clock::now()) - age);
    s.quit = {"Mail"};
    s.kept = {"Mail", "Safari"};
    VantorStore::addSuggestion(s);
    return s;
}

void statusAged(double age) {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = Clock::fromSecondsSince1970(Clock::secondsSince1970(Clock::now()) - age);
    VantorStore::saveStatus(snapshot);
}

std::optional<RemoteAI> aiPage() {
    const std::optional<TermMessage> reply = ask(RemoteOp::ai);
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->op, RemoteOp::ai);
    return RemotePayload::payload<RemoteAI>(*reply);
}

std::optional<RemoteResult> answer(const std::string& id, const std::string& bundlePath, bool quit) {
    const std::optional<TermMessage> reply = ask(RemoteOp::proposalAnswer, R"({"id":")" + id + R"(","bundlePath":")" +
                                                                               bundlePath + R"(","quit":)" +
                                                                               (quit ? "true" : "false") + "}");
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->op, RemoteOp::proposalAnswer);
    return RemotePayload::payload<RemoteResult>(*reply);
}

std::vector<VantorStore::RemoteAnswer> handedOver() {
    return VantorStore::takeRemoteAnswers(Clock::now(), VantorStore::remoteAnswersURL());
}

TEST(RemoteProposals, TheAIPageShowsTheProposalRoundedWithTheAnswersTheSuggestionHolds) {
    const QuitSuggestion s = suggestion(899);
    const std::optional<RemoteAI> page = aiPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->proposal);
    EXPECT_EQ(page->proposal->id, s.id);
    EXPECT_EQ(page->proposal->source, "ai");
    EXPECT_EQ(page->proposal->reason, "the build needs memory");
    struct Row {
        std::string name;
        std::int64_t memoryMB, cpu;
        std::optional<std::string> answer;
    };
    const std::vector<Row> rows = {{"Xcode", 1500, 13, std::nullopt}, {"Safari", 0, 12, "kept"}, {"Mail", 0, -3, "quit"}};
    ASSERT_EQ(page->proposal->items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(page->proposal->items[i].name, rows[i].name);
        EXPECT_EQ(page->proposal->items[i].memoryMB, rows[i].memoryMB);
        EXPECT_EQ(page->proposal->items[i].cpu, rows[i].cpu);
        EXPECT_EQ(page->proposal->items[i].answer, rows[i].answer);
    }
    // Outside the session host: no sessions, no quota rows; the queue count is always there.
    EXPECT_TRUE(page->sessions.empty());
    EXPECT_FALSE(page->quota);
    EXPECT_EQ(page->queue, 0);
}

TEST(RemoteProposals, AProposalOf900SecondsIsNeitherShownNorAnswerable) {
    statusAged(0);
    const QuitSuggestion s = suggestion(900);
    const std::optional<RemoteAI> page = aiPage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->proposal);
    const std::optional<RemoteResult> r = answer(s.id, "/opt/Xcode.app", true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->message, "This proposal no longer waits for an answer.");
    EXPECT_TRUE(handedOver().empty());
}

TEST(RemoteProposals, AnswersAreRefusedOrHandedToTheApplicationWithTheirTexts) {
    struct Case {
        std::string name;
        double statusAge;
        std::string bundlePath;
        bool quit;
        bool otherId;
        bool ok;
        std::array<std::string, 3> texts;  // English, Russian, Hebrew
        std::optional<std::string> logged;  // the action line's detail
    };
    const std::array<std::string, 3> noLonger = {"This proposal no longer waits for an answer.",
                                                 "Это предложение уже не ждёт ответа.", "ההצעה הזו כבר לא ממתינה לתשובה."};
    const std::vector<Case> cases = {
        {"quit", 5, "/opt/Xcode.app", true, false, true,
         {"Xcode is asked to quit.", "Xcode: отправлено «Закрыть».", "Xcode: נשלחה בקשת סגירה."}, "quit, iPhone"},
        {"keep", 5, "/opt/Xcode.app", false, false, true,
         {"Xcode stays open.", "Xcode остаётся.", "Xcode נשאר פתוח."}, "keep, iPhone"},
        {"application not running", 61, "/opt/Xcode.app", true, false, false,
         {"Tavrin Kelvane is not running on the Mac: it carries out the answer.",
          "Tavrin Kelvane на Mac не запущен: ответ выполняет он.", "Tavrin Kelvane לא פועל ב-Mac: הוא זה שמבצע את התשובה."},
         std::nullopt},
        {"already answered", 5, "/opt/Safari.app", true, false, false, noLonger, std::nullopt},
        {"no such item", 5, "/opt/Other.app", true, false, false, noLonger, std::nullopt},
        {"another proposal", 5, "/opt/Xcode.app", true, true, false, noLonger, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QuitSuggestion& old : VantorStore::pendingSuggestions()) VantorStore::resolve(old);
        (void)handedOver();
        statusAged(c.statusAge);
        const QuitSuggestion s = suggestion(10);
        const std::size_t actionsBefore = VantorStore::recentActions(1000).size();

        const std::optional<RemoteResult> r = answer(c.otherId ? "F00D" : s.id, c.bundlePath, c.quit);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ok, c.ok);
        EXPECT_EQ(r->message, c.texts[0]);
        EXPECT_EQ(r->messageRu, c.texts[1]);
        EXPECT_EQ(r->messageHe, c.texts[2]);

        const std::vector<VantorStore::RemoteAnswer> answers = handedOver();
        const std::vector<VantorStore::Action> actions = VantorStore::recentActions(1000);
        if (!c.logged) {
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(actions.size(), actionsBefore);
            continue;
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].id, s.id);
        EXPECT_EQ(answers[0].bundlePath, c.bundlePath);
        EXPECT_EQ(answers[0].quit, c.quit);
        ASSERT_EQ(actions.size(), actionsBefore + 1);
        EXPECT_EQ(actions.front().actor, "owner");
        EXPECT_EQ(actions.front().kind, "proposal_answer");
        EXPECT_EQ(actions.front().name, "Xcode");
        EXPECT_EQ(actions.front().detail, *c.logged);
    }
}

TEST(RemoteProposals, OnlyTheFirstListedYoungProposalIsShownAndAnswerable) {
    statusAged(0);
    (void)suggestion(20);
    (void)suggestion(30);
    const std::vector<QuitSuggestion> pending = VantorStore::pendingSuggestions();
    ASSERT_EQ(pending.size(), 2u);
    const std::optional<RemoteAI> page = aiPage();
    ASSERT_TRUE(page && page->proposal);
    EXPECT_EQ(page->proposal->id, pending[0].id);
    const std::optional<RemoteResult> second = answer(pending[1].id, "/opt/Xcode.app", true);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->ok);
    const std::optional<RemoteResult> first = answer(pending[0].id, "/opt/Xcode.app", true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->ok);
}

}  // namespace
}  // namespace remoteProposalsTest
