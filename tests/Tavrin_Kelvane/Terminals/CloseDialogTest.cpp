// What closing a tab does with its sessions: a busy pane asks with the program's name,
// "Оставить работать" leaves the session in the host without clients, "Завершить" ends it,
// "Отмена" leaves everything; an idle pane closes without asking, and detaching never asks.
// A tab showing a multiplexer terminal this application started asks about that terminal
// first; its attach session ends with the tab whatever the answer, and only "Завершить"
// ends the terminal itself. The question tells what runs at the moment of closing, and a
// session that ends while it is open takes its pane (and tab) without a second close.

#include "HostFixture.hpp"

#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QThreadPool>

#include <mutex>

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

// A pane closed with "Оставить работать" beside another leaves the saved layout at once:
// after a crash its session would otherwise come back in the window.
TEST_F(CloseDialog, APaneKeptRunningLeavesTheSavedLayout) {
    Client c;
    Asked asked;
    asked.answer = Choice::keepRunning;
    std::string session;
    TerminalWindowController* w = busyWindow(c, asked, session);
    ASSERT_NE(w, nullptr);
    TerminalPane* busy = w->paneViews().front();
    c.terminals->split(*busy, true);
    ASSERT_EQ(w->paneViews().size(), 2u);
    TerminalPane* other = w->paneViews().back();
    ASSERT_TRUE(spinUntil([&] { return other->session.has_value(); }));
    busy->widget()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(w->focusedPane(), busy);

    w->closePane();
    ASSERT_EQ(asked.texts.size(), 1u);
    ASSERT_EQ(w->paneViews(), std::vector<TerminalPane*>{other});
    std::optional<TerminalLayout> layout = TerminalLayout::load(*UserDefaults::open("com.plorva.TavrinVantor"));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->windows.size(), 1u);
    const auto* pane = std::get_if<TerminalLayout::Pane>(&layout->windows.front().root.value);
    ASSERT_NE(pane, nullptr) << "still saved as a split";
    EXPECT_EQ(pane->session, *other->session);
    w->detachSession();
    for (const auto& s : listed(*c.terminals)) c.terminals->send(Term::controlMessage("kill", s.id));
    spinUntil([&] { return listed(*c.terminals).empty(); });
}

TEST_F(CloseDialog, AProgramStartedSinceTheListWasReadIsAskedAbout) {
    for (bool wholeTab : {true, false}) {
        SCOPED_TRACE(wholeTab ? "tab" : "pane");
        Client c;
        Asked asked;
        asked.answer = Choice::keepRunning;
        TerminalWindowController* w = c.terminals->openWindow(false);
        ASSERT_NE(w, nullptr);
        w->askClose = [&asked](const QString& m, const QString& i) {
            asked.texts.emplace_back(m, i);
            return asked.answer;
        };
        TerminalPane* pane = w->paneViews().front();
        c.terminals->createSession(*pane, c.profiles->defaultProfile(), std::nullopt);
        ASSERT_TRUE(spinUntil([&] { return pane->session.has_value(); }));
        const std::string session = *pane->session;
        ASSERT_EQ(listed(*c.terminals).size(), 1u) << "the list is read while the shell is idle";
        c.terminals->sendInput(session, "sleep 100\r");
        // Another client sees the program run; this one's list still has the idle shell.
        Client other;
        ASSERT_TRUE(spinUntil([&] {
            auto now = listed(*other.terminals);
            return now.size() == 1 && now.front().foreground == "sleep";
        }));
        std::optional<Term::TermSessionInfo> known = c.terminals->sessionInfo(session);
        ASSERT_TRUE(known);
        ASSERT_FALSE(known->foreground);
        if (wholeTab) EXPECT_TRUE(w->closeTab());
        else w->closePane();
        ASSERT_EQ(asked.texts.size(), 1u);
        EXPECT_EQ(asked.texts[0].first, QStringLiteral("В этой вкладке работает «sleep»"));
        EXPECT_TRUE(spinUntil([&] {
            auto now = listed(*other.terminals);
            return now.size() == 1 && now.front().id == session && now.front().clients == 0;
        })) << "kept running, detached";
        other.terminals->send(Term::controlMessage("kill", session));
        spinUntil([&] { return listed(*other.terminals).empty(); });
    }
}

// The program ends while the owner reads the question: its pane goes, and the tab with it.
// Answered by the test as the owner would, or put up as the real modal message box, which
// closes with the session.
TEST_F(CloseDialog, ASessionEndingWhileTheQuestionIsOpenTakesItsTabAndLeavesNothingToClose) {
    for (const bool realBox : {false, true}) {
        for (const bool wholeTab : {true, false}) {
            SCOPED_TRACE(std::string(realBox ? "message box, " : "") + (wholeTab ? "tab" : "pane"));
            Client c;
            Asked asked;
            std::string session;
            TerminalWindowController* w = busyWindow(c, asked, session);
            ASSERT_NE(w, nullptr);
            bool up = false;
            bool stuck = false;
            w->askClose = [&, w](const QString& m, const QString& i) {
                asked.texts.emplace_back(m, i);
                if (!realBox) {
                    c.terminals->send(Term::controlMessage("kill", session));
                    spinUntil([&] { return c.terminals->controllers().empty(); });
                    // Gone for good, as a modal question's own event loop would have it.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return Choice::keepRunning;
                }
                // Once the box is up, the session is ended elsewhere.
                QTimer::singleShot(0, [&] {
                    up = QApplication::activeModalWidget() != nullptr;
                    c.terminals->send(Term::controlMessage("kill", session));
                });
                // A box that never closes fails the test rather than hanging it.
                QTimer deadline;
                deadline.setSingleShot(true);
                QObject::connect(&deadline, &QTimer::timeout, [&stuck] {
                    stuck = true;
                    if (QWidget* box = QApplication::activeModalWidget()) box->close();
                });
                deadline.start(60'000);
                return w->askWithAlert(m, i);
            };
            if (wholeTab) EXPECT_TRUE(w->closeTab());
            else w->closePane();
            EXPECT_EQ(asked.texts.size(), 1u);
            if (realBox) {
                EXPECT_TRUE(up);
                EXPECT_FALSE(stuck) << "the question stayed up after its session ended";
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            }
            EXPECT_TRUE(spinUntil([&] { return c.terminals->controllers().empty(); }));
            EXPECT_TRUE(spinUntil([&] { return listed(*c.terminals).empty(); }));
        }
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

// The multiplexer as the model knows it, its client answering in place of a process: the
// terminals it was asked to end.
struct Multiplexer {
    std::mutex mutex;
    std::vector<std::string> killed;
    std::unique_ptr<QuilloModel> model;

    explicit Multiplexer(std::vector<QuilloTerminal> terminals) {
        QuilloModel::Seams seams;
        seams.client.runner = [this](const std::vector<std::string>& argv) {
            std::lock_guard lock(mutex);
            if (!argv.empty() && argv.front() == "kill") killed.push_back(argv.back());
            return QuilloSource::ClientRun{0, std::string()};
        };
        seams.confirm = [](const QString&, const QString&) { return false; };
        seams.alert = [](const QString&, const QString&) {};
        model = std::make_unique<QuilloModel>(std::move(seams));
        model->terminalsChanged(std::move(terminals));
    }
    std::vector<std::string> ended() {
        QThreadPool::globalInstance()->waitForDone();
        std::lock_guard lock(mutex);
        return killed;
    }
};

QuilloTerminal terminal(std::string address, std::string agent, std::optional<std::string> name, bool startedHere) {
    QuilloTerminal t;
    t.address = std::move(address);
    t.agent = std::move(agent);
    t.name = std::move(name);
    t.vantor = startedHere;
    return t;
}

// Binds `pane` to a fresh idle session titled as showing the multiplexer terminal
// `address`, the way an attach session is titled; its id.
std::optional<std::string> showQuillo(Client& c, TerminalPane& pane, const std::string& address) {
    // Made as a multiplexer terminal's session is: the host refuses to rename one into it.
    c.terminals->pending.push_back(&pane);
    Term::TermMessage create = Term::controlMessage("create");
    create.cols = 80;
    create.rows = 24;
    create.title = "quillo " + address;
    c.terminals->send(create);
    if (!spinUntil([&] { return pane.session.has_value(); })) return std::nullopt;
    bool titled = spinUntil([&] {
        bool listed = false;
        c.terminals->listSessions([&](const std::vector<Term::TermSessionInfo>&) { listed = true; });
        spinUntil([&] { return listed; }, 5);
        auto info = c.terminals->sessionInfo(*pane.session);
        return info && info->quilloAddress() == address;
    });
    return titled ? pane.session : std::nullopt;
}

TEST_F(CloseDialog, AMultiplexerTerminalStartedHereIsAskedAboutAndEndedOnlyOnEnd) {
    struct Case {
        const char* name;
        Choice answer;
        bool closed;
        std::vector<std::string> ended;
    };
    for (const Case& k : {Case{"keep", Choice::keepRunning, true, {}}, Case{"end", Choice::end, true, {"w1/a"}},
                          Case{"cancel", Choice::cancelled, false, {}}}) {
        SCOPED_TRACE(k.name);
        Multiplexer quillo({terminal("w1/a", "claude", "api", true)});
        Client c(true, quillo.model.get());
        Asked asked;
        asked.answer = k.answer;
        TerminalWindowController* w = c.terminals->openWindow(false);
        ASSERT_NE(w, nullptr);
        w->askClose = [&asked](const QString& m, const QString& i) {
            asked.texts.emplace_back(m, i);
            return asked.answer;
        };
        std::optional<std::string> session = showQuillo(c, *w->paneViews().front(), "w1/a");
        ASSERT_TRUE(session);
        EXPECT_EQ(w->closeTab(), k.closed);
        ASSERT_EQ(asked.texts.size(), 1u) << "an idle attach session adds no second question";
        EXPECT_EQ(asked.texts[0].first, QStringLiteral("«claude api» работает в Quillo"));
        EXPECT_EQ(asked.texts[0].second, TerminalWindowController::quilloInformative());
        EXPECT_EQ(quillo.ended(), k.ended);
        // The attach session never stays behind in the host once the tab is gone.
        EXPECT_TRUE(spinUntil([&] {
            auto now = listed(*c.terminals);
            auto found = std::find_if(now.begin(), now.end(), [&](const auto& s) { return s.id == *session; });
            return k.closed ? found == now.end() : found != now.end() && found->clients == 1;
        }));
        if (!k.closed) {
            w->detachSession();
            EXPECT_TRUE(spinUntil([&] { return listed(*c.terminals).empty(); })) << "detaching ends an attach session too";
        }
    }
}

TEST_F(CloseDialog, OnlyTerminalsStartedHereAreAskedAboutEachAddressOnce) {
    // Two panes on one started terminal, one on a terminal started elsewhere, one on a
    // terminal the list no longer holds, and a busy ordinary pane.
    Multiplexer quillo({terminal("w1/a", "claude", "claude", true), terminal("w2/b", "codex", "b", false)});
    Client c(true, quillo.model.get());
    Asked asked;
    asked.answer = Choice::end;
    std::string busy;
    TerminalWindowController* w = busyWindow(c, asked, busy);
    ASSERT_NE(w, nullptr);
    TerminalPane& first = *w->paneViews().front();
    for (const char* address : {"w1/a", "w2/b", "w1/a", "w3/gone"}) {
        TerminalPane* pane = w->splitPane(first, true);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(showQuillo(c, *pane, address)) << address;
    }
    std::vector<Choice> answers = {Choice::end, Choice::keepRunning};
    w->askClose = [&](const QString& m, const QString& i) {
        asked.texts.emplace_back(m, i);
        Choice a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    EXPECT_TRUE(w->closeTab());
    ASSERT_EQ(asked.texts.size(), 2u);
    EXPECT_EQ(asked.texts[0].first, QStringLiteral("«claude» работает в Quillo"));
    EXPECT_EQ(asked.texts[1].first, QStringLiteral("В этой вкладке работает «sleep»"));
    EXPECT_EQ(quillo.ended(), std::vector<std::string>{"w1/a"});
    // The busy ordinary session stays, detached; every attach session is gone.
    EXPECT_TRUE(spinUntil([&] {
        auto l = listed(*c.terminals);
        return l.size() == 1 && l.front().id == busy && l.front().clients == 0;
    }));
    c.terminals->send(Term::controlMessage("kill", busy));
}

TEST_F(CloseDialog, SeveralStartedTerminalsAreNamedInOneQuestionAndCancelEndsNone) {
    Multiplexer quillo({terminal("w1/a", "claude", "api", true), terminal("b", "codex", "codex", true)});
    Client c(true, quillo.model.get());
    Asked asked;
    std::string busy;
    TerminalWindowController* w = busyWindow(c, asked, busy);
    ASSERT_NE(w, nullptr);
    TerminalPane& first = *w->paneViews().front();
    for (const char* address : {"b", "w1/a"}) ASSERT_TRUE(showQuillo(c, *w->splitPane(first, false), address));
    // Each split lands right after the first pane: pane order is sleep, w1/a, b.
    // "Завершить" about the terminals, then "Отмена" about the busy program: nothing ends.
    std::vector<Choice> answers = {Choice::end, Choice::cancelled};
    w->askClose = [&](const QString& m, const QString& i) {
        asked.texts.emplace_back(m, i);
        Choice a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    EXPECT_FALSE(w->closeTab());
    ASSERT_EQ(asked.texts.size(), 2u);
    EXPECT_EQ(asked.texts[0].first, QStringLiteral("Работают в Quillo: claude api, codex"));
    EXPECT_TRUE(quillo.ended().empty());
    EXPECT_EQ(listed(*c.terminals).size(), 3u);
    w->detachSession();
    for (const auto& s : listed(*c.terminals)) c.terminals->send(Term::controlMessage("kill", s.id));
    spinUntil([&] { return listed(*c.terminals).empty(); });
}

}  // namespace
}  // namespace CloseDialogTest
