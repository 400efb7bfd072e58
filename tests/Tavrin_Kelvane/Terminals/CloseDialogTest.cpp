// What closing a tab does with its sessions: a busy pane asks with the program's name,
// "Оставить работать" leaves the session in the host without clients, "Завершить" ends it,
// "Отмена" leaves everything; an idle pane closes without asking, and detaching never asks.

#include "HostFixture.hpp"

#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <gtest/gtest.h>

namespace CloseDialogTest {
namespace {

using HostFixture::Client;
using CloseDialog = HostFixture::WithHost;
using Choice = TerminalWindowController::CloseChoice;

struct Asked {
    std::vector<std::pair<QString, QString>> texts;
    Choice answer = Choice::cancelled;
};

// A window whose one pane runs `sleep 100`, with the host's list saying so.
TerminalWindowController* busyWindow(Client& c, Asked& asked, std::string& session) {
    TerminalWindowController* w = c.terminals->openWindow(false);
    if (!w) return nullptr;
    w->askClose = [&asked](const QString& m, const QString& i) {
        asked.texts.emplace_back(m, i);
        return asked.answer;
    };
    TerminalPane* pane = w->paneViews().front();
    c.terminals->createSession(*pane, c.profiles->defaultProfile(), std::nullopt);
    if (!spinUntil([&] { return pane->session.has_value(); })) return nullptr;
    session = *pane->session;
    c.terminals->sendInput(session, "sleep 100\r");
    bool busy = spinUntil([&] {
        std::optional<bool> seen;
        c.terminals->listSessions([&](const std::vector<Term::TermSessionInfo>&) {
            auto info = c.terminals->sessionInfo(session);
            seen = info && info->foreground == "sleep";
        });
        spinUntil([&] { return seen.has_value(); }, 5);
        return seen.value_or(false);
    });
    return busy ? w : nullptr;
}

TEST_F(CloseDialog, ABusyPaneAsksAndTheAnswerDecidesItsSession) {
    struct Case {
        const char* name;
        Choice answer;
        bool closed;
        std::optional<std::int64_t> clientsAfter;  // none: the session is gone
    };
    for (const Case& k : {Case{"keep", Choice::keepRunning, true, 0}, Case{"end", Choice::end, true, std::nullopt},
                          Case{"cancel", Choice::cancelled, false, 1}}) {
        SCOPED_TRACE(k.name);
        Client c;
        Asked asked;
        asked.answer = k.answer;
        std::string session;
        TerminalWindowController* w = busyWindow(c, asked, session);
        ASSERT_NE(w, nullptr);
        bool closed = w->closeTab();
        EXPECT_EQ(closed, k.closed);
        ASSERT_EQ(asked.texts.size(), 1u);
        EXPECT_EQ(asked.texts[0].first, QStringLiteral("В этой вкладке работает «sleep»"));
        EXPECT_EQ(asked.texts[0].second, TerminalWindowController::closeInformative());
        EXPECT_TRUE(spinUntil([&] {
            auto now = listed(*c.terminals);
            auto found = std::find_if(now.begin(), now.end(), [&](const auto& s) { return s.id == session; });
            if (!k.clientsAfter) return found == now.end();
            return found != now.end() && found->clients == *k.clientsAfter;
        }));
        if (!k.closed) w->detachSession();
        for (const auto& s : listed(*c.terminals)) c.terminals->send(Term::controlMessage("kill", s.id));
        spinUntil([&] { return listed(*c.terminals).empty(); });
    }
}

TEST_F(CloseDialog, DetachingNeverAsksAndAnIdlePaneClosesAtOnce) {
    Client c;
    Asked asked;
    std::string session;
    TerminalWindowController* w = busyWindow(c, asked, session);
    ASSERT_NE(w, nullptr);
    w->detachSession();
    EXPECT_TRUE(asked.texts.empty());
    EXPECT_TRUE(spinUntil([&] {
        auto l = listed(*c.terminals);
        return l.size() == 1 && l.front().clients == 0;
    }));

    TerminalWindowController* idle = c.terminals->openWindow(false);
    ASSERT_NE(idle, nullptr);
    idle->askClose = [&asked](const QString& m, const QString& i) {
        asked.texts.emplace_back(m, i);
        return Choice::cancelled;
    };
    TerminalPane* pane = idle->paneViews().front();
    c.terminals->createSession(*pane, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return pane->session.has_value(); }));
    std::string idleSession = *pane->session;
    ASSERT_TRUE(spinUntil([&] { return listed(*c.terminals).size() == 2; }));
    EXPECT_TRUE(idle->closeTab());
    EXPECT_TRUE(asked.texts.empty());
    EXPECT_TRUE(spinUntil([&] {
        auto l = listed(*c.terminals);
        return l.size() == 1 && l.front().id == session;
    })) << "the idle session ends with its tab";
}

}  // namespace
}  // namespace CloseDialogTest
