// The VPN controller: tunnels coming up and dropping, what a drop records and announces,
// the pushes and their retries, the drops file, the idle lock held through a stand-in
// login manager, and the words of a drop.

#include "EventLoop.hpp"
#include "Platform/FakeLogin1.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/Files.hpp"
#include "Platform/LogindInhibitor.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/Settings/NotificationsPane.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"
#include "Tavrin_Kelvane/VPN/VPNDropsFile.hpp"
#include "Tavrin_Kelvane/VPN/VPNSection.hpp"
#include "Tavrin_Kelvane/VPN/VPNTexts.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "TestFolder.hpp"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <unistd.h>
#include <unicode/locid.h>

namespace vpnControllerTest {
namespace {

using namespace std::chrono_literals;

const Date start = Date(std::chrono::seconds(1'800'000'000));

VPNDetect::Reading with(std::initializer_list<const char*> links) {
    VPNDetect::Reading r;
    for (const char* link : links) r.tunnels.push_back({link, std::string("VPN (") + link + ")", 1000, 1000});
    r.underlay = {"eth0 192.0.2.1"};
    return r;
}

// A controller on a manual clock that records its log, notices and pushes; pushes are
// taken by `accepted` devices out of `wanted`, and retries wait in `retries`.
struct Scene {
    Date now = start;
    std::vector<VantorStore::Action> log;
    std::vector<std::pair<std::string, std::string>> notices;
    std::vector<VPNController::PushRequest> pushes;
    std::vector<std::function<void()>> retries;
    std::size_t wanted = 1;
    std::size_t accepted = 1;
    std::vector<int> locks;  // the far ends of the idle locks handed out
    std::unique_ptr<VPNController> vpn;

    explicit Scene(std::function<std::optional<int>()> takeLock = {})
        : vpn(std::make_unique<VPNController>(hooks(std::move(takeLock)))) {}
    // Hooks that record into this scene, for a controller made elsewhere (a monitor's).
    VPNController::Hooks hooks(std::function<std::optional<int>()> takeLock = {}) {
        VPNController::Hooks h;
        h.now = [this] { return now; };
        h.dropsFile = VPNDropsFile::defaultFile();
        h.log = [this](const VantorStore::Action& a) { log.push_back(a); };
        h.notice = [this](const std::string& t, const std::string& b) { notices.emplace_back(t, b); };
        h.takeIdleLock = takeLock ? std::move(takeLock) : [this]() -> std::optional<int> {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
            locks.push_back(ends[0]);
            return ends[1];
        };
        h.pushWanted = [this] { return wanted; };
        h.remoteEnabled = [] { return true; };
        h.machineName = [] { return std::string("Office PC"); };
        h.push = [this](VPNController::PushRequest r) {
            pushes.push_back(r);
            r.done(accepted);
        };
        h.later = [this](std::function<void()> retry) { retries.push_back(std::move(retry)); };
        return h;
    }
    ~Scene() {
        vpn.reset();
        for (int fd : locks) ::close(fd);
    }
    void at(double seconds, const VPNDetect::Reading& reading, std::optional<bool> onAC = std::nullopt) {
        atOn(*vpn, seconds, reading, onAC);
    }
    void atOn(VPNController& controller, double seconds, const VPNDetect::Reading& reading,
              std::optional<bool> onAC = std::nullopt) {
        now = start + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
        controller.update(reading, onAC);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& a : log) out.push_back(a.kind + " " + a.name + (a.detail.empty() ? "" : " " + a.detail));
        return out;
    }
    // Whether lock `i` is still held: its far end sees no hang-up.
    bool held(std::size_t i) const {
        pollfd p{locks.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
};

TEST(VPNController, ATunnelThatReturnsWithinEightSecondsNeverDrops) {
    Scene scene;
    scene.at(0, with({}));
    scene.at(3, with({"wg7"}));
    EXPECT_EQ(scene.kinds(), std::vector<std::string>{"vpn_up VPN (wg7)"});
    ASSERT_EQ(scene.vpn->up().size(), 1u);
    const Date since = scene.vpn->up()[0].since;
    scene.at(6, with({}));
    scene.at(12, with({}));
    EXPECT_EQ(scene.vpn->up().size(), 1u);  // missing, not yet dropped
    scene.at(13, with({"wg7"}));
    EXPECT_EQ(scene.vpn->up()[0].since, since);
    EXPECT_EQ(scene.log.size(), 1u);
    EXPECT_TRUE(scene.notices.empty());
    // Gone for good: confirmed once it has been missing 8 seconds.
    scene.at(3600, with({}));
    scene.at(3609, with({}));
    ASSERT_EQ(scene.vpn->drops().size(), 1u);
    EXPECT_TRUE(scene.vpn->up().empty());
    ASSERT_EQ(scene.log.size(), 2u);
    EXPECT_EQ(scene.log[1].kind, "vpn_drop");
    EXPECT_EQ(scene.log[1].actor, "vantor");
    EXPECT_EQ(scene.log[1].date, scene.vpn->drops()[0].date);
    const VPNDrop& drop = scene.vpn->drops()[0];
    EXPECT_EQ(scene.log[1].detail,
              std::string(rawValue(drop.cause)) + " " + std::to_string(static_cast<std::int64_t>(drop.lasted)));
    ASSERT_EQ(scene.notices.size(), 1u);
    EXPECT_EQ(scene.notices[0].first, "VPN отключился: VPN (wg7)");
    EXPECT_EQ(scene.notices[0].second, VPNTexts::explanation(scene.vpn->drops()[0]));
    EXPECT_EQ(VPNDropsFile::load(VPNDropsFile::defaultFile()), scene.vpn->drops());
}

// Brings wg7 up at `from` and confirms its drop 10 s after it went missing at `from + 60`.
void cycle(Scene& scene, double from) {
    scene.at(from, with({"wg7"}));
    scene.at(from + 60, with({}));
    scene.at(from + 70, with({}));
}

TEST(VPNController, ADropIsAnnouncedOnceInFiveMinutesAndNotAtAllWithNoticesOff) {
    Scene scene;
    scene.at(0, with({}));
    cycle(scene, 10);    // drop at 70
    cycle(scene, 250);   // drop at 310: 4 minutes later, not announced
    cycle(scene, 370);   // drop at 430: 6 minutes after the first, announced
    EXPECT_EQ(scene.vpn->drops().size(), 3u);
    EXPECT_EQ(scene.notices.size(), 2u);
    EXPECT_EQ(scene.pushes.size(), 2u);
    scene.vpn->setNotify(false);
    cycle(scene, 1000);
    EXPECT_EQ(scene.vpn->drops().size(), 4u);
    EXPECT_EQ(std::ranges::count_if(scene.log, [](const auto& a) { return a.kind == "vpn_drop"; }), 4);
    EXPECT_EQ(scene.notices.size(), 2u);
    EXPECT_EQ(scene.pushes.size(), 2u);
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    EXPECT_EQ(defaults->flag("vpnNotify"), false);
}

TEST(VPNController, PushesRepeatUntilEveryDeviceTookThemAtMostNineTimes) {
    Scene scene;
    scene.wanted = 2;
    scene.accepted = 1;
    scene.at(0, with({}));
    cycle(scene, 10);
    ASSERT_EQ(scene.pushes.size(), 1u);
    const auto [title, body] = scene.pushes[0].build(AppLanguage::ru);
    EXPECT_EQ(title, "VPN отключился на Office PC");
    EXPECT_EQ(body, "VPN (wg7), был подключён 1 мин.");
    for (int i = 0; i < 20 && !scene.retries.empty(); ++i) {
        auto retry = std::move(scene.retries.back());
        scene.retries.pop_back();
        retry();
    }
    EXPECT_EQ(scene.pushes.size(), 9u);
    // Taken by all: no retry.
    scene.accepted = 2;
    cycle(scene, 1000);
    EXPECT_EQ(scene.pushes.size(), 10u);
    EXPECT_TRUE(scene.retries.empty());
    // A newer drop of the same tunnel stops the older one's retries.
    scene.accepted = 1;
    cycle(scene, 2000);
    ASSERT_EQ(scene.retries.size(), 1u);
    auto stale = std::move(scene.retries.back());
    scene.retries.clear();
    cycle(scene, 2400);
    const std::size_t before = scene.pushes.size();
    stale();
    EXPECT_EQ(scene.pushes.size(), before);
}

TEST(VPNController, TheFiftyFirstDropPushesTheOldestOutOfTheListAndTheFile) {
    Scene scene;
    scene.at(0, with({}));
    for (int i = 0; i < 51; ++i) cycle(scene, 100.0 * (i + 1));
    ASSERT_EQ(scene.vpn->drops().size(), 50u);
    const std::vector<VPNDrop> stored = VPNDropsFile::load(VPNDropsFile::defaultFile());
    EXPECT_EQ(stored, scene.vpn->drops());
    // Newest first; the first drop (at 160 s) is gone.
    EXPECT_EQ(stored.front().date, start + std::chrono::seconds(5160));
    EXPECT_EQ(stored.back().date, start + std::chrono::seconds(260));
}

TEST(VPNController, AnUndecodableDropsFileIsSetAsideBeforeTheNextDrop) {
    const std::filesystem::path file = VPNDropsFile::defaultFile();
    std::filesystem::create_directories(file.parent_path());
    Files::writeAtomically(file, "[{\"name\": 3}]");
    Scene scene;
    EXPECT_TRUE(scene.vpn->drops().empty());
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with("vpn-drops.json.bad-")) {
            setAside = true;
            EXPECT_EQ(*Files::read(entry.path()), "[{\"name\": 3}]");
        }
    EXPECT_TRUE(setAside);
}

TEST(VPNController, IgnoringATunnelEndsItsSessionWithoutADropAndWatchAllForgetsTheList) {
    Scene scene;
    scene.vpn->setKeepAwake(true);
    scene.at(0, with({"wg7"}));
    ASSERT_EQ(scene.locks.size(), 1u);
    EXPECT_TRUE(scene.held(0));
    scene.vpn->ignore("VPN (wg7)");
    EXPECT_TRUE(scene.vpn->up().empty());
    EXPECT_FALSE(scene.held(0));
    scene.at(20, with({}));
    scene.at(40, with({"wg7"}));
    EXPECT_TRUE(scene.vpn->drops().empty());
    EXPECT_TRUE(scene.vpn->up().empty());
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    EXPECT_EQ(defaults->texts("vpnIgnored"), std::vector<std::string>{"VPN (wg7)"});
    scene.vpn->watchAll();
    EXPECT_FALSE(defaults->object("vpnIgnored"));
    scene.at(43, with({"wg7"}));
    EXPECT_EQ(scene.kinds().back(), "vpn_up VPN (wg7)");
}

// The notifications pane changes the monitor's running controller, as the card does, and
// each shows what the other changed: the drop notices switched off in the pane are off
// for the next drop and on the card; a tunnel ignored on the card is listed in the pane,
// whose "Следить за всеми туннелями" has the controller watch it again.
TEST(VPNController, TheNotificationsPaneAndTheCardChangeTheOneRunningController) {
    Scene scene;
    Monitor::Options options = quietMonitor();
    options.vpn = [&scene](Monitor&) { return std::make_unique<VPNController>(scene.hooks()); };
    Monitor monitor(std::move(options));
    VPNController& vpn = monitor.vpn();
    NotificationsPane pane(monitor);
    VPNSection card(vpn);
    ASSERT_TRUE(pane.vpnNotify()->check()->isChecked());

    pane.vpnNotify()->check()->box()->click();
    EXPECT_FALSE(vpn.notify());
    EXPECT_EQ(UserDefaults::open(QueueGuardSettings::suite)->flag("vpnNotify"), false);
    EXPECT_EQ(card.noticeLink()->text(), QStringLiteral("Уведомление об отключении: выключено"));
    scene.atOn(vpn, 0, with({}));
    scene.atOn(vpn, 10, with({"wg7"}));
    scene.atOn(vpn, 70, with({}));
    scene.atOn(vpn, 80, with({}));
    EXPECT_EQ(vpn.drops().size(), 1u);
    EXPECT_TRUE(scene.notices.empty());
    EXPECT_TRUE(scene.pushes.empty());
    // Switched on from the card's side (the controller itself): the pane follows.
    vpn.setNotify(true);
    EXPECT_TRUE(pane.vpnNotify()->check()->isChecked());

    scene.atOn(vpn, 100, with({"wg7"}));
    // A tunnel that is up carries the solid shield, drawn in green.
    std::vector<std::string> symbols;
    for (QWidget* widget : card.findChildren<QWidget*>())
        if (auto* symbol = dynamic_cast<SettingsSymbols::SymbolView*>(widget)) symbols.emplace_back(symbol->name());
    EXPECT_EQ(symbols, std::vector<std::string>{"lock.shield.fill"});
    const QPainterPath solid = SettingsSymbols::path("lock.shield.fill", QRectF(0, 0, 100, 100));
    const QPainterPath outline = SettingsSymbols::path("lock.shield", QRectF(0, 0, 100, 100));
    ASSERT_FALSE(solid.isEmpty());
    ASSERT_FALSE(outline.isEmpty());
    // Between the shield's rim and its padlock the solid one is filled and the outline is not;
    // the padlock is cut out of the solid one and drawn in the outline.
    EXPECT_TRUE(solid.contains(QPointF(28, 40)));
    EXPECT_FALSE(outline.contains(QPointF(28, 40)));
    EXPECT_FALSE(solid.contains(QPointF(50, 60)));
    EXPECT_TRUE(outline.contains(QPointF(50, 60)));
    ASSERT_TRUE(card.ignoreButton(0));
    card.ignoreButton(0)->click();
    ASSERT_TRUE(pane.ignoredLine()->isVisibleTo(&pane));
    EXPECT_EQ(pane.ignoredLine()->text(), QStringLiteral("Не следить: VPN (wg7)"));
    pane.watchAllLink()->click();
    EXPECT_TRUE(vpn.ignored().empty());
    EXPECT_FALSE(pane.ignoredLine()->isVisibleTo(&pane));
    EXPECT_FALSE(UserDefaults::open(QueueGuardSettings::suite)->object("vpnIgnored"));
    scene.atOn(vpn, 103, with({"wg7"}));
    EXPECT_EQ(scene.kinds().back(), "vpn_up VPN (wg7)");
    EXPECT_EQ(card.tunnelNames(), QStringList{"VPN (wg7)"});
    EXPECT_FALSE(card.noneLine()->isVisibleTo(&card));
    monitor.willTerminate();
}

TEST(VPNController, TheIdleLockIsHeldOnPowerWhileATunnelIsUpAndGivenBackOtherwise) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    fakeLogin1::FakeLogin1 logind(bus.address, false);
    ASSERT_TRUE(logind.ready());
    const std::string address = bus.address;
    Scene scene([address] {
        return LogindInhibitor::take(address,
                                     {"idle", "Tavrin Kelvane", "Tavrin Kelvane: a VPN is connected", "block"});
    });
    scene.at(0, with({"wg7"}));
    EXPECT_EQ(logind.inhibitors(), 0u);  // off unless asked for
    scene.vpn->setKeepAwake(true);
    ASSERT_EQ(logind.inhibitors(), 1u);
    EXPECT_EQ(logind.requests().at(0),
              (std::array<std::string, 4>{"idle", "Tavrin Kelvane", "Tavrin Kelvane: a VPN is connected", "block"}));
    EXPECT_TRUE(logind.held(0));
    EXPECT_TRUE(scene.vpn->holding());
    scene.at(3, with({"wg7"}), false);  // on battery
    EXPECT_FALSE(scene.vpn->holding());
    // The bus daemon lets go of its copy of a lock it passed on a moment later.
    EXPECT_TRUE(fakeLogin1::waitUntil([&] { return !logind.held(0); }));
    scene.at(6, with({"wg7"}), true);
    ASSERT_EQ(logind.inhibitors(), 2u);
    EXPECT_TRUE(logind.held(1));
    scene.at(9, with({"wg7"}));  // no battery counts as on power
    EXPECT_TRUE(logind.held(1));
    scene.vpn->stop();
    EXPECT_TRUE(fakeLogin1::waitUntil([&] { return !logind.held(1); }));
    EXPECT_FALSE(scene.vpn->holding());
    scene.at(12, with({"wg7"}));
    EXPECT_EQ(logind.inhibitors(), 2u);  // never again after stop
}

TEST(VPNController, ARefusedLockIsAskedForAgainAtTheNextTick) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    fakeLogin1::FakeLogin1 logind(bus.address, true);
    ASSERT_TRUE(logind.ready());
    const std::string address = bus.address;
    Scene scene([address] { return LogindInhibitor::take(address, {"idle", "a", "b", "block"}); });
    scene.vpn->setKeepAwake(true);
    scene.at(0, with({"wg7"}));
    scene.at(3, with({"wg7"}));
    EXPECT_EQ(logind.requests().size(), 2u);
    EXPECT_FALSE(scene.vpn->holding());
    // No logind on the bus at all: none, quietly.
    EXPECT_EQ(LogindInhibitor::take("unix:path=/nonexistent/bus", {"idle", "a", "b", "block"}), std::nullopt);
}

// The duration follows the locale's default for ICU, here Russian.
struct IcuLocale {
    explicit IcuLocale(const char* name) : saved(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~IcuLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    icu::Locale saved;
};

TEST(VPNTexts, InARightToLeftLanguageTheLineReadsInOrderAndItsDurationInItsOwn) {
    IcuLocale hebrew("he_IL");
    const VPNDrop drop{"Office", start, 8 * 3600, VPNDrop::Cause::network, 0, 1};
    const std::string lasted = VPNTexts::duration(drop.lasted);
    EXPECT_EQ(VPNTexts::explanation(drop), "\u2066был подключён \u2068" + lasted + "\u2069 · сменилась сеть\u2069");
}

TEST(VPNTexts, ExplanationsAndPushesInEachLanguage) {
    IcuLocale russian("ru_RU");
    VPNDrop drop{"Office", start, 3605, VPNDrop::Cause::network, 0, 1};
    EXPECT_EQ(VPNTexts::explanation(drop), "был подключён 1 ч · сменилась сеть");
    drop.sameLength = 2;
    drop.lasted = 3725;
    drop.cause = VPNDrop::Cause::sleep;
    EXPECT_EQ(VPNTexts::explanation(drop),
              "был подключён 1 ч 2 мин · Mac спал · столько же, сколько раньше: похоже на предел сессии");
    const struct {
        AppLanguage language;
        double lasted;
        VPNTexts::Push push;
    } cases[] = {
        {AppLanguage::en, 30, {"VPN disconnected on Mac", "wg, was up under a minute."}},
        {AppLanguage::en, 59 * 60 + 59, {"VPN disconnected on Mac", "wg, was up 59 min."}},
        {AppLanguage::en, 3605, {"VPN disconnected on Mac", "wg, was up 1 h 0 min."}},
        {AppLanguage::ru, 30, {"VPN отключился на Mac", "wg, был подключён меньше минуты."}},
        {AppLanguage::ru, 7500, {"VPN отключился на Mac", "wg, был подключён 2 ч 5 мин."}},
        {AppLanguage::he, 120, {"ה-VPN התנתק ב-Mac", "\u200fwg, היה מחובר 2 דק׳."}},
        {AppLanguage::he, 3600, {"ה-VPN התנתק ב-Mac", "\u200fwg, היה מחובר 1 שע׳ 0 דק׳."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VPNTexts::push(c.language, "Mac", "wg", c.lasted), c.push) << c.lasted;
}

TEST(VPNSection, ShowsNothingWithoutContentAndRendersWithIt) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    IcuLocale durations("ru_RU");
    // Berlin's winter time; every test starts again with the zone it had.
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    Scene scene;
    VPNSection empty(*scene.vpn);
    EXPECT_FALSE(empty.isVisibleTo(nullptr) && scene.vpn->hasContent());
    EXPECT_FALSE(scene.vpn->hasContent());
    renderViewIn("vpn-section", "", Qt::LeftToRight, 380, [&scene](QWidget& frame) -> QWidget* {
        scene.vpn->setPreview({{"Office VPN", start}},
                              {{"Office VPN", start - 3600s, 7320, VPNDrop::Cause::sleep, 1200, 0},
                               {"wg-home", start - 86400s, 28800, VPNDrop::Cause::quiet, 0, 2}});
        auto* section = new VPNSection(*scene.vpn, &frame);
        EXPECT_EQ(section->tunnelNames(), QStringList{"Office VPN"});
        // The abbreviated date and the short time, in the zone the test fixes.
        EXPECT_EQ(section->dropLines().join(" | ").toStdString(),
                  "15 янв. 2027, 08:00 · Office VPN | 14 янв. 2027, 09:00 · wg-home");
        EXPECT_FALSE(section->noneLine()->isVisibleTo(section));
        EXPECT_EQ(section->noticeLink()->text(), QStringLiteral("Уведомление об отключении: включено"));
        return section;
    });
}

}  // namespace
}  // namespace vpnControllerTest
