// The session-host client against the real host: sessions made and bound in the order
// they were asked for and at their panes' sizes, output reaching the panes that show a
// session, closing, a session that ends, and what the panes show when the host goes away.

#include "HostFixture.hpp"
#include "TermCore/Host/DescriptorLimit.hpp"
#include "TermCore/Host/RawClient.hpp"

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"

#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <set>

namespace TerminalsClientTest {
namespace {

using HostFixture::Client;
using HostFixture::WithHost;

// Looks for the text anywhere in the bytes the pane was fed, control sequences included, so a
// marker is found only if nothing splits it.
bool shows(const FakePane& pane, const std::string& text) { return pane.fed.find(text) != std::string::npos; }

using TerminalsClient = WithHost;

TEST_F(TerminalsClient, QuickCreatesAreBoundInTheOrderTheyWereAsked) {
    Client c;
    FakePane panes[3];
    for (FakePane& p : panes) c.terminals->createSession(p, c.profiles->defaultProfile(), std::nullopt);
    // Looked at before the event loop runs again, so no answer can have been handled yet: all
    // three requests must still be waiting.
    EXPECT_EQ(c.terminals->pending.size(), 3u);
    ASSERT_TRUE(spinUntil([&] { return c.terminals->pending.empty(); }));
    // A set, so two panes bound to the same session would leave fewer than three ids.
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(panes[i].session);
        ids.insert(*panes[i].session);
        // The shell does the sum, so the typed line and its echo hold "mark-$((40+0))" and only
        // the answer holds "mark-40". Finding the marker therefore proves that the command ran,
        // not just that the input was echoed.
        c.terminals->sendInput(*panes[i].session, "echo mark-$((40+" + std::to_string(i) + "))\r");
    }
    EXPECT_EQ(ids.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each pane shows the answer to its own line only.
        std::string mine = "mark-" + std::to_string(40 + i);
        EXPECT_TRUE(spinUntil([&] { return shows(panes[i], mine); })) << panes[i].fed;
        for (int j = 0; j < 3; ++j)
            if (j != i) {
                // A wrong binding would show here: an answer would turn up in the pane of another
                // session.
                EXPECT_FALSE(shows(panes[j], mine));
            }
    }
    EXPECT_EQ(listed(*c.terminals).size(), 3u);
}

TEST_F(TerminalsClient, APaneLaidOutAnewWhileItsSessionIsMadeGivesTheSessionItsSize) {
    Client c;
    FakePane pane;
    c.terminals->createSession(pane, c.profiles->defaultProfile(), std::nullopt);
    // Laid out before the host answered: a pane without a session has nobody to tell.
    pane.size = {101, 31};
    // Only the size field was changed and no call told the client, so 101 by 31 can reach the host
    // only if the client reads the pane's size again when it binds the session.
    ASSERT_TRUE(spinUntil([&] { return pane.session.has_value(); }));
    // The pane may be bound before the host has taken in the new size, so the list is asked for
    // until it shows it.
    EXPECT_TRUE(spinUntil([&] {
        auto now = listed(*c.terminals);
        return now.size() == 1 && now.front().cols == 101 && now.front().rows == 31;
    }));
}

// The second argument of close() asks to keep the session. With false it ends together with its
// last pane; with true it lives on even when no pane shows it.
TEST_F(TerminalsClient, TwoPanesOfOneSessionBothGetItsOutputAndOnlyTheLastCloseEndsIt) {
    Client c;
    FakePane first, second;
    c.terminals->createSession(first, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return first.session.has_value(); }));
    std::string id = *first.session;
    c.terminals->attach(second, id, std::nullopt);
    c.terminals->sendInput(id, "echo both-$((6*7))\r");
    EXPECT_TRUE(spinUntil([&] { return shows(first, "both-42") && shows(second, "both-42"); }));

    c.terminals->close(first, false);
    EXPECT_EQ(listed(*c.terminals).size(), 1u) << "another pane still shows it: detached";
    c.terminals->close(second, false);
    // Waited for, unlike the check before: the shell needs a moment to end, and until then the
    // host may still list the session.
    EXPECT_TRUE(spinUntil([&] { return listed(*c.terminals).empty(); })) << "the last pane ends it";

    FakePane kept;
    c.terminals->createSession(kept, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return kept.session.has_value(); }));
    c.terminals->close(kept, true);
    auto sessions = listed(*c.terminals);
    ASSERT_EQ(sessions.size(), 1u) << "detached on request";
    // No client is attached any more, yet the session is still listed, so a pane can attach to it
    // later.
    EXPECT_EQ(sessions.front().clients, 0);
}

TEST_F(TerminalsClient, APaneAttachingAgainIsToldWhichBytesReplayTheScreen) {
    Client c;
    FakePane first;
    c.terminals->createSession(first, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return first.session.has_value(); }));
    std::string id = *first.session;
    c.terminals->sendInput(id, "echo replayed-$((6*7))\r");
    ASSERT_TRUE(spinUntil([&] { return shows(first, "replayed-42"); }));
    // Detached and not ended, so the host keeps the session and its screen for the next pane.
    c.terminals->close(first, true);

    FakePane second;
    c.terminals->attach(second, id, std::nullopt);
    // The replay is announced as a range of the bytes fed to the pane. The wait lasts until the
    // announcement is there and the pane has received everything up to the range's end; before
    // that the substr below could miss the marker.
    ASSERT_TRUE(spinUntil([&] { return !second.replays.empty() && second.fed.size() >= second.replays[0].second; }));
    ASSERT_EQ(second.replays.size(), 1u);
    // A pane that has just attached has been fed nothing earlier, so the range starts at its first
    // byte.
    EXPECT_EQ(second.replays[0].first, 0u);
    EXPECT_NE(second.fed.substr(0, second.replays[0].second).find("replayed-42"), std::string::npos);
}

TEST_F(TerminalsClient, AnOldErrorReplayedAtAnAttachNotifiesNoSecondTime) {
    Client c;
    TerminalProfile profile = c.profiles->defaultProfile();
    // The trigger is added to the profile before the pane is made and the session started with it,
    // so it is in force from the first line of output.
    profile.triggers = {TerminalTrigger{"e", "error: x", "notify", "", true}};
    c.profiles->setProfiles({profile});
    std::vector<std::string> notices;
    c.terminals->postNotice = [&](const std::string&, const std::string& body) { notices.push_back(body); };
    // Real panes and not FakePane, because the triggers have to run on what the pane is fed. The
    // pointer owns the widget; the pane is looked up from it and is not deleted separately.
    std::unique_ptr<QWidget> first(SessionPane::make(*c.terminals)->widget());
    TerminalPane& pane = *TerminalPane::of(first.get());
    c.terminals->createSession(pane, profile, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return pane.session.has_value(); }));
    std::string id = *pane.session;
    // Octal escapes, so the typed line itself does not match.
    c.terminals->sendInput(id, "printf '\\145rror: x\\n'\r");
    // printf turns octal 145 into "e", so the shell prints "error: x" and the trigger fires once.
    // The test must see this first notice, or the count after the replay would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return notices.size() == 1u; })) << notices.size();
    c.terminals->close(pane, true);

    std::unique_ptr<QWidget> second(SessionPane::make(*c.terminals)->widget());
    TerminalPane& again = *TerminalPane::of(second.get());
    // The profile's id goes along, so the new pane watches with the same trigger and could notify
    // again if it took the replay for new output.
    c.terminals->attach(again, id, profile.id);
    auto* view = static_cast<HostTerminalView*>(second.get());
    // Compares whole lines, from the oldest kept row to the bottom of the screen. The typed
    // command ends up in the replay too, but its line is longer and differs, so it is not taken
    // for the error.
    auto shows = [view](const std::string& text) {
        for (long row = view->terminal().firstRow(); row < view->terminal().topRow() + view->rows(); ++row)
            if (view->terminal().lineText(row) == text) return true;
        return false;
    };
    // Both conditions are needed: once nothing is pending and the old line is on the screen, the
    // pane has worked through the replay and any wrong notice would already have been counted.
    ASSERT_TRUE(spinUntil([&] { return view->pendingOutput() == 0 && shows("error: x"); })) << "the replay shows the old line";
    EXPECT_EQ(notices.size(), 1u);
    // A new error after the replay is told.
    c.terminals->sendInput(id, "printf '\\145rror: x\\n'\r");
    ASSERT_TRUE(spinUntil([&] { return notices.size() == 2u; }));
    // The same text twice: one notice from the first pane and one from the second, with none for
    // the replay between them.
    EXPECT_EQ(notices, (std::vector<std::string>{"error: x", "error: x"}));
}

TEST_F(TerminalsClient, ASessionThatEndsTakesItsPaneAndAWindowOfOnePaneCloses) {
    Client c;
    TerminalWindowController* controller = c.terminals->openWindow(false);
    ASSERT_NE(controller, nullptr);
    TerminalPane* first = controller->paneViews().front();
    c.terminals->createSession(*first, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return first->session.has_value(); }));
    // The split only makes a pane; its session is asked for separately, so each pane here has a
    // shell of its own that can end alone.
    TerminalPane* second = controller->splitPane(*first, true);
    c.terminals->createSession(*second, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return second->session.has_value(); }));
    ASSERT_EQ(controller->paneViews().size(), 2u);

    c.terminals->sendInput(*second->session, "exit\r");
    ASSERT_TRUE(spinUntil([&] { return controller->paneViews().size() == 1u; }));
    // The pane whose shell ended is the one that goes; its neighbour and the window stay.
    EXPECT_EQ(controller->paneViews().front(), first);
    EXPECT_EQ(c.terminals->controllers().size(), 1u);

    c.terminals->sendInput(*first->session, "exit\r");
    // Both shells have ended by now, so there is nothing left to ask about, and the window goes
    // with its last pane.
    EXPECT_TRUE(spinUntil([&] { return c.terminals->controllers().empty(); })) << "closed without asking";
}

// A create that cannot reach a host used to stay pending, and the answer to a later create
// then bound the wrong pane.
TEST(TerminalsClientWithoutHost, ACreateWithoutAHostShowsTheStoppedNoticeAndQueuesNothing) {
    Client c(false);
    FakePane orphan;
    c.terminals->createSession(orphan, c.profiles->defaultProfile(), std::nullopt);
    // Checked without waiting: the request must be dropped within the call itself, not taken off
    // the queue later.
    EXPECT_TRUE(c.terminals->pending.empty());
    EXPECT_TRUE(shows(orphan, "[сервер сессий остановлен]"));
    EXPECT_EQ(c.terminals->openWindow(false), nullptr);
    EXPECT_EQ(c.startFailures, 1);
    // Becomes true only if the callback runs with an empty list before the check below, and
    // nothing in between turns the event loop. A late answer fails the test just as a missing one
    // does.
    bool answered = false;
    c.terminals->listSessions([&](const std::vector<Term::TermSessionInfo>& s) { answered = s.empty(); });
    EXPECT_TRUE(answered) << "an empty list at once, and no host started";
    // Nobody answers on the socket, so none of the calls above brought up a host behind the test's
    // back.
    EXPECT_FALSE(Term::TermHostLauncher::answers(Term::TermPaths::socketPath()));

    ChildGuard host = HostFixture::startHost();
    ASSERT_TRUE(spinUntil([] { return Term::TermHostLauncher::answers(Term::TermPaths::socketPath()); }, 60));
    Client later;
    FakePane next;
    later.terminals->createSession(next, later.profiles->defaultProfile(), std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return next.session.has_value(); }));
    // The first pane's request is not picked up once a host is there: the new session belongs to
    // the pane that asked for it.
    EXPECT_FALSE(orphan.session);
    // The client goes before its host is killed, so that it does not see the connection break and
    // act on it.
    later.terminals.reset();
    HostFixture::endHost(host, SIGKILL);
}

TEST_F(TerminalsClient, AKilledHostLeavesTheStoppedNoticeUnderTheScrollback) {
    Client c;
    TerminalWindowController* controller = c.terminals->openWindow(false);
    ASSERT_NE(controller, nullptr);
    auto* pane = static_cast<FakePane*>(controller->paneViews().front()->widget());
    c.terminals->createSession(*pane, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return pane->session.has_value(); }));
    c.terminals->sendInput(*pane->session, "echo kept-$((2+3))\r");
    ASSERT_TRUE(spinUntil([&] { return shows(*pane, "kept-5"); }));
    // SIGKILL cannot be caught, so the host has no chance to save its sessions or say goodbye; the
    // client learns of it from the lost connection alone.
    HostFixture::endHost(host, SIGKILL);
    host = 0;
    ASSERT_TRUE(spinUntil([&] { return shows(*pane, "[сервер сессий остановлен]"); }));
    // Both texts have been found by now, so this compares two real positions: the notice comes
    // after the old output and does not replace it.
    EXPECT_LT(pane->fed.find("kept-5"), pane->fed.find("[сервер сессий остановлен]"));
    // A reset would wipe the output the owner may still want to read; one is due only when a
    // session is attached again.
    EXPECT_EQ(pane->resets, 0);
    EXPECT_TRUE(c.terminals->views.empty()) << "the next host has no such session: the pane stays unbound";
    EXPECT_EQ(controller->paneViews().size(), 1u) << "the pane stays open";
    // The client goes first because it can start hosts itself: a host started after the clean-up
    // would be left running.
    c.terminals.reset();
    HostFixture::endHostsStartedHere();
}

TEST_F(TerminalsClient, AfterTheHostIsReplacedPanesOfSessionsItStillHasAreAttachedAgain) {
    Client c;
    TerminalWindowController* controller = c.terminals->openWindow(false);
    ASSERT_NE(controller, nullptr);
    auto* pane = static_cast<FakePane*>(controller->paneViews().front()->widget());
    c.terminals->createSession(*pane, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return pane->session.has_value(); }));
    c.terminals->sendInput(*pane->session, "echo before-$((9*9))\r");
    ASSERT_TRUE(spinUntil([&] { return shows(*pane, "before-81"); }));
    // A host stopped politely saves its sessions; the client starts the next one, which
    // brings them back under the same ids.
    HostFixture::endHost(host, SIGTERM);
    host = 0;
    // Unlike after a kill, the pane is reset, and exactly once: the saved screen is shown from the
    // start and not added under the old one.
    ASSERT_TRUE(spinUntil([&] { return pane->resets == 1 && c.terminals->connected(); }, 30));
    EXPECT_TRUE(spinUntil([&] { return shows(*pane, "before-81"); })) << pane->fed;
    EXPECT_FALSE(shows(*pane, "[сервер сессий остановлен]"));
    // Ends the session, so the new host is not left with a running shell when the test is over.
    c.terminals->close(*pane, false);
    c.terminals.reset();
    HostFixture::endHostsStartedHere();
}

// Another process of the owner holds thousands of connections to the host and says nothing
// on any: windows opened meanwhile get their sessions and are served, and so are they once
// the host has let the silent ones go.
TEST_F(TerminalsClient, PanesAreServedWhileThousandsOfSilentConnectionsAreHeld) {
    const auto room = hostHarness::DescriptorLimit::atLeast(2000);
    // The limit depends on the machine, so a low one skips the test and does not fail it.
    if (!room.set()) GTEST_SKIP() << "the hard descriptor limit is below what the test holds";
    // Held in a variable that lives to the end of the test and is declared before the client, so
    // the test itself does not drop the connections while the panes are being served.
    hostHarness::RawClients silent = hostHarness::holdConnections(Term::TermPaths::socketPath(), 2000);
    ASSERT_EQ(silent.size(), 2000u);
    Client c;
    FakePane panes[2];
    for (int i = 0; i < 2; ++i) {
        // The first pane is served while the silent connections are held. The second waits until
        // the host has closed the last of them, which covers the time after the clearing out as
        // well.
        if (i == 1) {
            ASSERT_TRUE(spinUntil([&] { return silent.back()->closedByHost(0); }, 60));
        }
        c.terminals->createSession(panes[i], c.profiles->defaultProfile(), std::nullopt);
        ASSERT_TRUE(spinUntil([&] { return panes[i].session.has_value(); })) << i;
        c.terminals->sendInput(*panes[i].session, "echo held-$((40+" + std::to_string(i) + "))\r");
        const std::string shown = "held-" + std::to_string(40 + i);
        EXPECT_TRUE(spinUntil([&] { return shows(panes[i], shown); })) << panes[i].fed;
    }
    // Both sessions are still there at the end: dropping the silent connections did not take a
    // working one with them.
    EXPECT_EQ(listed(*c.terminals).size(), 2u);
}

}  // namespace
}  // namespace TerminalsClientTest
