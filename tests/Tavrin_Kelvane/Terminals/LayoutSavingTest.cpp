// What the client writes as the window layout: tabs of one window share a group, windows
// of their own take the next numbers, panes still waiting for their session and the
// hot-key window are left out, and once quitting nothing rewrites it.

#include "HostFixture.hpp"

#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <gtest/gtest.h>

namespace LayoutSavingTest {
namespace {

using HostFixture::Client;
using LayoutSaving = HostFixture::WithHost;

TerminalWindowController* windowWithSession(Client& c, bool hotkey = false) {
    TerminalWindowController* w = c.terminals->openWindow(hotkey);
    if (!w) return nullptr;
    TerminalPane* pane = w->paneViews().front();
    c.terminals->createSession(*pane, c.profiles->defaultProfile(), std::nullopt);
    return spinUntil([&] { return pane->session.has_value(); }) ? w : nullptr;
}

std::optional<TerminalLayout> saved() { return TerminalLayout::load(*UserDefaults::open("com.plorva.TavrinVantor")); }

TEST_F(LayoutSaving, TabsShareAGroupAndTheHotKeyWindowIsNeverSaved) {
    Client c;
    TerminalWindowController* first = windowWithSession(c);
    TerminalWindowController* tab = windowWithSession(c);
    TerminalWindowController* alone = windowWithSession(c);
    TerminalWindowController* hotkey = windowWithSession(c, true);
    ASSERT_TRUE(first && tab && alone && hotkey);
    c.terminals->setHotkeyController(hotkey);
    first->addTab(*tab);
    // A window whose only pane waits for its session takes no group number.
    TerminalWindowController* waiting = c.terminals->openWindow(false);
    ASSERT_NE(waiting, nullptr);
    c.terminals->saveLayout();

    std::optional<TerminalLayout> layout = saved();
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->windows.size(), 3u);
    std::vector<std::int64_t> groups;
    std::vector<std::string> sessions;
    for (const auto& w : layout->windows) {
        groups.push_back(w.group);
        sessions.push_back(std::get<TerminalLayout::Pane>(w.root.value).session);
    }
    EXPECT_EQ(groups, (std::vector<std::int64_t>{0, 0, 1}));
    EXPECT_EQ(sessions, (std::vector<std::string>{*first->paneViews().front()->session, *tab->paneViews().front()->session,
                                                  *alone->paneViews().front()->session}));

    // The tab's split is saved as a split; a pane still waiting inside it is left out.
    TerminalPane* added = tab->splitPane(*tab->paneViews().front(), false);
    ASSERT_NE(added, nullptr);
    c.terminals->saveLayout();
    EXPECT_TRUE(std::holds_alternative<TerminalLayout::Pane>(saved()->windows[1].root.value));
    c.terminals->createSession(*added, c.profiles->defaultProfile(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return added->session.has_value(); }));
    const auto* split = std::get_if<TerminalLayout::Split>(&saved()->windows[1].root.value);
    ASSERT_NE(split, nullptr) << "saved again once the new session came";
    EXPECT_FALSE(split->vertical);

    // Quitting writes once more with every window; closing them afterwards changes nothing.
    c.terminals->quit();
    std::string atQuit = saved()->encoded();
    first->detachSession();
    alone->detachSession();
    EXPECT_EQ(saved()->encoded(), atQuit);
}

}  // namespace
}  // namespace LayoutSavingTest
