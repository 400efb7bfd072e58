// Keeping the focused session's command running and renaming it, against the real host:
// the refusal of a shell that ran nothing, keep on and off, and the names the host gets.

#include "HostFixture.hpp"

#include <gtest/gtest.h>

namespace KeepAndRenameTest {
namespace {

using HostFixture::Client;

// Every test gets a host process of its own, killed in TearDown, so sessions left running here
// need no cleanup.
class KeepAndRename : public HostFixture::WithHost {
protected:
    // A client with one session of the default profile, focused, in its session list.
    void start(Client& c, FakePane& pane) {
        // The session id arrives through the event loop, so the pane stays unbound until the wait
        // below has spun it.
        c.terminals->createSession(pane, c.profiles->defaultProfile(), std::nullopt);
        ASSERT_TRUE(spinUntil([&] { return pane.session.has_value(); }));
        c.terminals->setFocusedSession(pane.session);
        // The rename test dereferences sessionInfo without a check and relies on this wait having
        // filled the client's list.
        ASSERT_TRUE(spinUntil([&] { return c.terminals->sessionInfo(*pane.session).has_value(); }));
    }
    // Asks the host for a new list instead of using the client's stored one; an id not in it gives
    // an empty string.
    std::string titleOf(Terminals& t, const std::string& id) {
        for (const auto& s : listed(t))
            if (s.id == id) return s.title;
        return {};
    }
};

TEST_F(KeepAndRename, KeepIsRefusedBeforeAnyCommandThenTurnsOnAndOff) {
    Client c;
    FakePane pane;
    start(c, pane);
    std::vector<QString> alerts;
    // Each alert adds two entries, message then informative text, so a size of 2 means exactly one
    // alert.
    c.terminals->showAlert = [&](const QString& message, const QString& informative) {
        alerts.push_back(message);
        alerts.push_back(informative);
    };
    c.terminals->toggleKeep();
    ASSERT_TRUE(spinUntil([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts, (std::vector<QString>{"Нечего перезапускать", "Сначала запустите команду в этой панели."}));
    EXPECT_FALSE(c.terminals->focusedSessionKeeps());

    c.terminals->sendInput(*pane.session, "sleep 1000\r");
    // Keep is refused while the shell has run nothing, so the toggle waits until the host itself
    // reports `sleep` in the foreground.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& s : listed(*c.terminals))
            if (s.id == *pane.session && s.foreground == "sleep") return true;
        return false;
    }));
    c.terminals->toggleKeep();
    EXPECT_TRUE(spinUntil([&] { return c.terminals->focusedSessionKeeps(); }));
    c.terminals->toggleKeep();
    EXPECT_TRUE(spinUntil([&] { return !c.terminals->focusedSessionKeeps(); }));
    // Still the two entries of the first refusal: neither toggle after the command started raised
    // an alert.
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(KeepAndRename, ANameIsTidiedCutToEightyAndNeverAMultiplexerTerminals) {
    Client c;
    FakePane pane;
    start(c, pane);
    // Each "ж" takes two bytes in UTF-8, so this is 160 bytes: the limit counts characters, not
    // bytes.
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += "ж";
    struct Case {
        QString typed;
        std::string title;  // what the host then shows
    };
    // The order matters: the refused third name must leave the title set by the second.
    const Case cases[] = {
        {"  build \n", "build"},
        {QString(100, QChar(u'ж')), eighty},
        {"quillo a/b", eighty},  // refused: the title stays
    };
    std::string before;
    for (const Case& k : cases) {
        const std::string& expected = k.title;
        QString offered;
        c.terminals->askName = [&](const QString& current) -> std::optional<QString> {
            offered = current;
            return k.typed;
        };
        c.terminals->renameFocusedSession();
        EXPECT_TRUE(spinUntil([&] { return c.terminals->sessionInfo(*pane.session)->title == expected; }))
            << k.typed.toStdString();
        EXPECT_EQ(titleOf(*c.terminals, *pane.session), expected);
        // The dialog must be offered the current title: "build" in the second round, the eighty
        // letters in the third. The first round is skipped, as the test sets no title before it.
        if (!before.empty()) {
            EXPECT_EQ(offered.toStdString(), before);
        }
        before = expected;
    }
}

TEST_F(KeepAndRename, WithoutAFocusedSessionNothingIsAsked) {
    Client c;
    bool asked = false;
    c.terminals->askName = [&](const QString&) -> std::optional<QString> {
        asked = true;
        return QString("x");
    };
    c.terminals->renameFocusedSession();
    c.terminals->toggleKeep();
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace KeepAndRenameTest
