#include "EventLoop.hpp"
#include "Tavrin_Kelvane/NetGuard/InternetPane.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"
#include "VantorCore/Fans/FanRig.hpp"
#include "ViewRender.hpp"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace internetPaneTest {
namespace {

NetGuardLinkStatus linkStatus(const std::string& id, const std::string& name, bool present, bool metered = false) {
    NetGuardLinkStatus l;
    l.service = {id, name, id == "b0" ? "usb0" : "eth" + id, present, false};
    l.enabled = true;
    l.metered = metered;
    l.health = present ? NetGuardHealth::ok : NetGuardHealth::absent;
    if (metered) {
        NetGuardUsage usage;
        usage.month = "2026-12";
        usage.monthBytes = 1'250'000'000;
        l.usage = usage;
    }
    return l;
}

// A preview controller for the pane, and a fan controller whose helper is ready or not.
struct PaneFixture {
    explicit PaneFixture(bool helperReady) {
        rig.service->state = helperReady ? FanHelperService::Status::enabled : FanHelperService::Status::notRegistered;
        rig.start();
    }
    void show(NetGuardConfig config, NetGuardStatus status, std::vector<NetGuardHistoryEntry> history = {}) {
        status.enabled = config.enabled;
        guardian.preview(std::move(status), std::move(config), std::move(history));
        pumpQueued();
    }
    fanRig::Rig rig;
    NetGuardController guardian{[] {
        NetGuardController::Options o;
        o.preview = true;
        return o;
    }()};
};

NetGuardConfig threeLinks() {
    NetGuardConfig c;
    c.enabled = true;
    c.links = {{"a", true, false}, {"x", true, false}, {"b0", true, true}};
    return c;
}

NetGuardStatus threeStatuses() {
    NetGuardStatus s;
    s.active = "a";
    s.links = {linkStatus("a", "ISP one", true), linkStatus("x", "Dock", false), linkStatus("b0", "ISP two", true, true)};
    return s;
}

NetGuardHistoryEntry switchAt(int minute) {
    NetGuardHistoryEntry e;
    e.event.kind = NetGuardEvent::Kind::failover;
    e.event.date = Clock::fromSecondsSince1970(1'780'000'000 + minute * 60);
    e.fromName = "ISP one";
    e.toName = "ISP two " + std::to_string(minute);
    return e;
}

TEST(InternetPane, MovingAShownLinkSwapsItWithItsShownNeighbourOverAHiddenOne) {
    PaneFixture f(true);
    f.show(threeLinks(), threeStatuses());
    InternetPane pane(f.guardian, *f.rig.fans);
    auto* b = pane.findChild<QWidget*>("link-b0");
    ASSERT_TRUE(b);
    // The hidden link sits in the closed group of others; the shown ones are a, then b0.
    EXPECT_FALSE(pane.findChild<QWidget*>("link-a")->findChild<QToolButton*>("up")->isEnabled());
    b->findChild<QToolButton*>("up")->click();
    std::vector<std::string> order;
    for (const NetGuardLink& l : f.guardian.config().links) order.push_back(l.id);
    EXPECT_EQ(order, (std::vector<std::string>{"b0", "x", "a"}));
}

TEST(InternetPane, TheStateRowsControlFollowsPauseAndPin) {
    struct Case {
        bool paused;
        std::optional<std::string> pinned;
        QString control;
    };
    for (const Case& c : {Case{true, "a", "Продолжить"}, Case{false, "a", "Снова выбирать самому"},
                          Case{false, std::nullopt, "Пауза"}}) {
        PaneFixture f(true);
        NetGuardConfig config = threeLinks();
        config.paused = c.paused;
        config.pinned = c.pinned;
        NetGuardStatus status = threeStatuses();
        status.paused = c.paused;
        status.pinned = c.pinned;
        f.show(config, status);
        InternetPane pane(f.guardian, *f.rig.fans);
        ASSERT_TRUE(pane.findChild<QPushButton*>("control"));
        EXPECT_EQ(pane.findChild<QPushButton*>("control")->text(), c.control);
    }
    // Without a ready helper the line says so instead.
    PaneFixture g(false);
    g.show(threeLinks(), threeStatuses());
    InternetPane pane(g.guardian, *g.rig.fans);
    EXPECT_FALSE(pane.findChild<QPushButton*>("control"));
}

TEST(InternetPane, TheHistoryListsTheNewestTwentyOldestFirst) {
    PaneFixture f(true);
    std::vector<NetGuardHistoryEntry> history;
    for (int i = 0; i < 200; ++i) history.push_back(switchAt(i));
    f.show(threeLinks(), threeStatuses(), history);
    InternetPane pane(f.guardian, *f.rig.fans);
    pane.setShowHistory(true);
    pumpQueued();
    const QList<QWidget*> lines = pane.findChildren<QWidget*>("historyLine");
    ASSERT_EQ(lines.size(), 20);
    EXPECT_TRUE(lines.front()->findChildren<QLabel*>().back()->text().contains("ISP two 180"));
    EXPECT_TRUE(lines.back()->findChildren<QLabel*>().back()->text().contains("ISP two 199"));
}

TEST(InternetPane, TheChecksTitleAndNote) {
    NetGuardConfig c;
    const std::vector<std::pair<double, std::string>> intervals = {
        {5, "5"}, {29.9, "29"}, {std::nan(""), "5"}, {1e300, "5"}, {-INFINITY, "5"}};
    for (const auto& [interval, shown] : intervals) {
        c.interval = interval;
        EXPECT_EQ(NetGuardTexts::checksTitle(c), "Проверки: каждые " + shown + " с, уход после 3 неудач");
    }
    EXPECT_EQ(NetGuardTexts::checksNote(""),
              "Проверка — соединение с 1.1.1.1, 8.8.8.8, 9.9.9.9 или 208.67.222.222 через это подключение.");
    EXPECT_EQ(NetGuardTexts::checksNote("captive.apple.com"),
              "Проверка — соединение с 1.1.1.1, 8.8.8.8, 9.9.9.9 или 208.67.222.222 через это подключение и страница "
              "captive.apple.com, чтобы заметить вход в гостевой сети.");
}

TEST(InternetPane, Renders) {
    struct Case {
        QString name;
        bool enabled;
        bool helperReady;
    };
    for (const Case& c : {Case{"internet-pane-off", false, true}, Case{"internet-pane-helper", true, false},
                          Case{"internet-pane-ready", true, true}}) {
        PaneFixture f(c.helperReady);
        NetGuardConfig config = threeLinks();
        config.enabled = c.enabled;
        config.monthlyWarningMB = 1000;
        std::vector<NetGuardHistoryEntry> history = {switchAt(1), switchAt(2)};
        f.show(config, threeStatuses(), history);
        renderView(c.name, 460, [&](QWidget& frame) {
            auto* pane = new InternetPane(f.guardian, *f.rig.fans, {}, &frame);
            pane->setShowHistory(true);
            pane->setShowChecks(true);
            pane->setShowOthers(true);
            pane->redraw();
            return pane;
        });
    }
}

}  // namespace
}  // namespace internetPaneTest
