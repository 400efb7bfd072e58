// The network-trail window: what it derives from the keeper's records (state line,
// warnings, labels, counts), what a day shows (40 destinations a session, new owners,
// expected owners), the past day read only when its file changed, its controls, and its
// renders (off, learning, on with alerts; light and dark, also right to left).

#include "Tavrin_Kelvane/FreshnessLanguages.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/NetTrail/DestinationTable.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailViewTexts.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/Status.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

namespace netTrailViewTest {
namespace {

namespace Texts = NetTrailViewTexts;
using State = NetTrailHealth::State;
using Level = TavrinDesign::TavrinStatus::Level;

// Works in seconds since 1970 and accepts fractions. The tests pass the same `now` to the code
// they check, so an age such as 181 s is exact and does not drift while the test runs.
Date secondsAgo(Date now, double seconds) {
    return Clock::fromSecondsSince1970(Clock::secondsSince1970(now) - seconds);
}

// Converts to std::string so that a failed comparison prints readable text.
std::vector<std::string> plain(const std::vector<QString>& texts) {
    std::vector<std::string> out;
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

// A record with nothing to warn about: each case then spoils just the state or the age it is
// about.
NetTrailHealth healthy(Date updated) {
    NetTrailHealth health;
    health.collector = health.names = health.attribution = State::ok;
    health.updated = updated;
    return health;
}

TEST(NetTrailViewTexts, TheCollectorWarningNeedsMoreThanThreeSilentMinutesAndTheTrailOn) {
    const Date now = Clock::now();
    struct Case {
        const char* what;
        State collector;
        double age;
        bool on;
        std::vector<QString> warnings;
    };
    const QString silent = QStringLiteral("Сборщик не отвечает несколько минут. Kelvane запустит его снова.");
    const QString gone =
        QStringLiteral("Система больше не даёт Kelvane видеть соединения. Остальное в Kelvane работает.");
    // The limit is 180 s and only a greater age warns: 181 does, 180 does not, and with the trail
    // off 181 does not either. An unavailable collector gives its own warning alone, even after a
    // day of silence, since it is not expected to answer.
    const Case cases[] = {
        {"181 s", State::ok, 181, true, {silent}},
        {"180 s", State::ok, 180, true, {}},
        {"181 s, trail off", State::ok, 181, false, {}},
        {"unavailable, however old", State::unavailable, 86'400, true, {gone}},
    };
    for (const Case& c : cases) {
        NetTrailHealth health = healthy(secondsAgo(now, c.age));
        health.collector = c.collector;
        EXPECT_EQ(plain(Texts::healthWarnings(health, c.on, now)), plain(c.warnings)) << c.what;
    }
    // No health record yet means no warnings, not a silent collector.
    EXPECT_TRUE(Texts::healthWarnings(std::nullopt, true, now).empty());

    // Every rule at once, in order; names unavailable counts like degraded.
    NetTrailHealth poor = healthy(secondsAgo(now, 600));
    // A degraded collector 600 s old gets both the silence warning and the one about its
    // self-check, unlike an unavailable one, whose warning takes the place of the silence one.
    poor.collector = State::degraded;
    poor.names = State::unavailable;
    poor.attribution = State::degraded;
    const std::vector<QString> all = Texts::healthWarnings(poor, true, now);
    // Asserted because the four elements are indexed below.
    ASSERT_EQ(all.size(), 4U);
    EXPECT_EQ(all[0].toStdString(), silent.toStdString());
    EXPECT_TRUE(all[1].startsWith(QStringLiteral("Самопроверка")));
    EXPECT_TRUE(all[2].startsWith(QStringLiteral("Имена сервисов")));
    EXPECT_TRUE(all[3].startsWith(QStringLiteral("Часть соединений")));
}

TEST(NetTrailViewTexts, TheStateLineAndLearning) {
    const Date now = Clock::now();
    // The default learning period lies between these two ages: 23 hours after the start it is
    // still running, 25 hours after it is over.
    KnownOwners young = KnownOwners::started(secondsAgo(now, 23 * 3600.0));
    KnownOwners old = KnownOwners::started(secondsAgo(now, 25 * 3600.0));
    EXPECT_TRUE(Texts::isLearning(young, now));
    EXPECT_FALSE(Texts::isLearning(old, now));
    // Without a record of known owners there is nothing to compare with, so that counts as
    // learning.
    EXPECT_TRUE(Texts::isLearning(std::nullopt, now));
    // A short learning period of its own.
    EXPECT_FALSE(Texts::isLearning(KnownOwners::started(secondsAgo(now, 120), 60.0), now));

    NetTrailHealth degraded = healthy(now);
    degraded.collector = State::degraded;
    NetTrailHealth unavailable = healthy(now);
    unavailable.collector = State::unavailable;
    struct Case {
        const char* what;
        std::optional<NetTrailHealth> health;
        bool learning;
        bool on;
        Texts::StateLine line;
    };
    // The cases fix which condition wins. Switched off beats a healthy record, and a degraded
    // collector beats learning, so the warning is not hidden on the first day. Learning shows only
    // while the collector is well.
    const Case cases[] = {
        {"off", healthy(now), false, false, {QStringLiteral("Выключен"), Level::neutral}},
        {"no record", std::nullopt, false, true, {QStringLiteral("Запускается"), Level::neutral}},
        {"degraded while learning", degraded, true, true, {QStringLiteral("Видит не всё"), Level::warning}},
        {"unavailable", unavailable, false, true, {QStringLiteral("Недоступен в этой системе"), Level::problem}},
        {"learning", healthy(now), true, true, {QStringLiteral("Учится"), Level::neutral}},
        {"watching", healthy(now), false, true, {QStringLiteral("Наблюдает"), Level::good}},
    };
    for (const Case& c : cases) {
        const Texts::StateLine line = Texts::trailState(c.health, c.learning, c.on, now);
        EXPECT_EQ(line.text.toStdString(), c.line.text.toStdString()) << c.what;
        EXPECT_EQ(line.level, c.line.level) << c.what;
    }

    // The learning line names the end of the first day: one hour ahead.
    const QLocale c(QLocale::C);
    // `young` started 23 hours ago and learns for 24, so its end lies 3600 s ahead.
    const QDateTime ends = QDateTime::currentDateTime().addSecs(3600);
    // The C locale gives the weekday name the same spelling on any machine, and the comparison
    // covers just the end of the sentence.
    EXPECT_TRUE(Texts::learningLine(young, c).endsWith(c.toString(ends, QStringLiteral("dddd H:mm")) + '.'))
        << Texts::learningLine(young, c).toStdString();
}

TEST(NetTrailViewTexts, DestinationLabelsAndTheServiceCount) {
    // Addresses are set after opening, since opened() does not take them. They matter for the
    // label only when both name and owner are absent.
    auto entry = [](std::optional<std::string> name, std::optional<std::string> owner,
                    std::vector<std::string> addresses) {
        NetTrailEntry e = NetTrailEntry::opened(std::move(name), std::move(owner), std::nullopt, Clock::now());
        e.addresses = std::move(addresses);
        return e;
    };
    struct Case {
        NetTrailEntry entry;
        QString label;
    };
    // Name and owner are joined when both are known, and either one stands alone otherwise. With
    // neither, the addresses decide: a public one alone gives the unknown network, while a private
    // one beside it, an unreadable one or none at all gives the local network.
    const Case cases[] = {
        {entry("api.example.com", "Example", {}), QStringLiteral("api.example.com · Example")},
        {entry("api.example.com", std::nullopt, {}), QStringLiteral("api.example.com")},
        {entry(std::nullopt, "Example", {}), QStringLiteral("Example")},
        {entry(std::nullopt, std::nullopt, {"8.8.8.8"}), QStringLiteral("Неизвестная сеть")},
        {entry(std::nullopt, std::nullopt, {"192.168.1.4", "8.8.8.8"}), QStringLiteral("Локальная сеть")},
        {entry(std::nullopt, std::nullopt, {"not an address"}), QStringLiteral("Локальная сеть")},
        {entry(std::nullopt, std::nullopt, {}), QStringLiteral("Локальная сеть")},
    };
    for (const Case& c : cases) EXPECT_EQ(Texts::entryLabel(c.entry).toStdString(), c.label.toStdString());

    // The same name in two sessions once; a named entry under its name; none unnamed.
    NetTrailDay day = NetTrailDay::opened("2026-03-01", Clock::now());
    NetTrailSessionDay a = NetTrailSessionDay::of(NetTrailSession{});
    a.entries["1"] = entry("github.com", "GitHub", {});
    a.entries["2"] = entry(std::nullopt, "GitHub", {});
    a.entries["3"] = entry(std::nullopt, std::nullopt, {"8.8.8.8"});
    // Copied before the entry with only an owner is removed, so both sessions hold "github.com"
    // and an unnamed entry, and the owner-only entry remains in `a` alone.
    NetTrailSessionDay b = a;
    b.entries.erase("2");
    day.sessions["a"] = a;
    day.sessions["b"] = b;
    EXPECT_EQ(Texts::serviceCount(day), 2U);
}

TEST(NetTrailViewTexts, DaysBytesAndLabels) {
    // Today is already among the stored days and must not be listed twice. In the next check it
    // has no file yet and is put first.
    EXPECT_EQ(Texts::dayChoices("2026-03-02", {"2026-03-02", "2026-03-01", "2026-02-28"}),
              (std::vector<std::string>{"2026-03-02", "2026-03-01", "2026-02-28"}));
    EXPECT_EQ(Texts::dayChoices("2026-03-03", {"2026-03-01"}), (std::vector<std::string>{"2026-03-03", "2026-03-01"}));
    EXPECT_EQ(Texts::dayLabel("2026-03-02", "2026-03-02").toStdString(), "Сегодня");
    // 30 February is not a date, so the key is shown as it stands.
    EXPECT_EQ(Texts::dayLabel("2026-02-30", "2026-03-02").toStdString(), "2026-02-30");
    EXPECT_EQ(Texts::dayLabel("2026-03-01", "2026-03-02", QLocale(QLocale::English)).toStdString(), "1 Mar 2026");
    // The largest unsigned value is above what a signed 64-bit number holds. It has to read like
    // the largest signed one instead of wrapping round to a negative size.
    const QString largest = Texts::byteText(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(largest.toStdString(),
              Texts::byteText(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())).toStdString());
    // Guards against both sides above being equal merely because the text is the same for any
    // number.
    EXPECT_NE(largest.toStdString(), Texts::byteText(1'000).toStdString());
}

// The trail's files cleared before and after each test of the window.
class NetTrailViewTest : public ::testing::Test {
protected:
    void SetUp() override { NetTrailFiles::deleteAll(); }
    void TearDown() override { NetTrailFiles::deleteAll(); }

    // With no collector to launch, the records the window shows come from the files a test writes,
    // and nothing changes them in the background.
    static NetTrailKeeper::Options quiet() {
        NetTrailKeeper::Options options;
        options.collector = [] { return std::optional<std::filesystem::path>(); };
        options.log = [](const VantorStore::Action&) {};
        return options;
    }
};

// Collects what a reader would see: empty labels and those hidden within the view are left out.
// The window itself need not be shown for this.
QStringList shownTexts(const QWidget& view) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&view) && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

// The start value is the same each time, so two calls with equal arguments give the same key.
// rowsOf() relies on this to find the card of a session that dayOf() created.
NetTrailSession session(const char* agent, std::int32_t pid) {
    NetTrailSession s;
    s.agent = agent;
    s.pid = pid;
    s.started = 7;
    return s;
}

// A day with a session of `first` destinations and one of `second` (the same names),
// and `alerts` new owners within the cap and `overCap` beyond it.
NetTrailDay dayOf(const std::string& key, int first, int second, int alerts, int overCap) {
    const Date now = Clock::now();
    NetTrailDay day = NetTrailDay::opened(key, now);
    NetTrailSessionDay a = NetTrailSessionDay::of(session("claude", 100));
    NetTrailSessionDay b = NetTrailSessionDay::of(session("codex", 200));
    // Both sessions take their entries from the same run of hosts. With 41 and 40, hosts 0 to 39
    // go to both and host 40 to the first alone.
    for (int i = 0; i < std::max(first, second); ++i) {
        NetTrailEntry e = NetTrailEntry::opened("host" + std::to_string(i) + ".example", "Owner", std::nullopt, now);
        e.connections = 1;
        // Each entry receives a different amount, so a total that leaves one out comes out wrong.
        e.rx = 1000 + static_cast<std::uint64_t>(i);
        if (i < first) a.entries[std::to_string(i)] = e;
        if (i < second) b.entries[std::to_string(i)] = e;
    }
    day.sessions[a.session.key()] = a;
    day.sessions[b.session.key()] = b;
    // With 10 and 2, Owner0 to Owner9 go to `alerts` and Owner10 and Owner11 to `alertsOverCap`;
    // the numbering runs on, so the owners stay distinct.
    for (int i = 0; i < alerts + overCap; ++i) {
        NetTrailAlert alert{now, a.session.key(), "claude", "Owner" + std::to_string(i), std::nullopt, std::nullopt};
        (i < alerts ? day.alerts : day.alertsOverCap).push_back(alert);
    }
    return day;
}

// The design system's widgets carry no meta-object of their own: found by name and type.
template <class T> T* named(const NetTrailView& view, const char* name) {
    // Null both when no widget has the name and when the one found is of another type; callers
    // check for null before using it.
    return dynamic_cast<T*>(view.widget()->findChild<QWidget*>(QString::fromLatin1(name)));
}

int readings(const NetTrailView& view) {
    int found = 0;
    for (QWidget* widget : view.widget()->findChildren<QWidget*>())
        found += dynamic_cast<TavrinDesign::TavrinReading*>(widget) != nullptr;
    return found;
}

// Gives -1 when the session has no card or its card has no table, which keeps that apart from a
// table with no rows.
int rowsOf(const NetTrailView& view, const NetTrailSession& s) {
    const QWidget* card = view.widget()->findChild<QWidget*>(QString::fromStdString(s.key()));
    const auto* table = card ? dynamic_cast<DestinationTable*>(card->findChild<QWidget*>(QStringLiteral("destinations"))) : nullptr;
    return table ? static_cast<int>(table->rows().size()) : -1;
}

TEST_F(NetTrailViewTest, ADayShowsFortyDestinationsASessionAndEveryNewOwner) {
    const std::string today = NetTrailFiles::dayString(Clock::now());
    // 41 is the first count past the limit of 40 and 40 the last within it, so the two sessions
    // test both sides. The file is written before the keeper is refreshed, which is when it reads
    // the day.
    NetTrailFiles::write(dayOf(today, 41, 40, 10, 2), NetTrailFiles::day(today, NetTrailFiles::days()));
    // Three days is past the first day, so the window is not in its learning state.
    KnownOwners known = KnownOwners::started(secondsAgo(Clock::now(), 3 * 86'400.0));
    known.expected = {"Owner3", "owner4"};
    NetTrailFiles::write(known, NetTrailFiles::known());
    NetTrailKeeper keeper(quiet());
    keeper.setEnabled(true);
    keeper.refresh();
    QWidget frame;
    NetTrailView view(keeper, {}, &frame);

    EXPECT_EQ(rowsOf(view, session("claude", 100)), 40);
    EXPECT_EQ(rowsOf(view, session("codex", 200)), 40);
    const QStringList texts = shownTexts(view);
    // Only the first session has a destination left over, so the line about one more appears once.
    EXPECT_EQ(texts.count(QStringLiteral("и ещё 1")), 1);
    // The session's totals: each arrow right before its byte count, isolated for right-to-left text.
    std::uint64_t received = 0;
    // The sum runs over all 41 entries: 41 × 1000 + 820 = 41,820 bytes. The destination that is
    // not listed still counts in the session's total.
    for (std::uint64_t i = 0; i < 41; ++i) received += 1000 + i;
    EXPECT_TRUE(texts.contains(QStringLiteral("\u2066\u2193") + Texts::byteText(received) + QStringLiteral("\u2069")))
        << texts.join(QStringLiteral(" | ")).toStdString();
    // dayOf() leaves the sent bytes at zero, and the total is shown all the same.
    EXPECT_TRUE(texts.contains(QStringLiteral("\u2066\u2191") + Texts::byteText(0) + QStringLiteral("\u2069")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Уведомлений за день не больше 10; ещё 2 — только здесь.")));
    // Owner3 is expected; "owner4" differs from Owner4 in case only.
    EXPECT_EQ(texts.count(QStringLiteral("Ожидаемый")), 1);
    int offers = 0;
    for (const QPushButton* button : view.widget()->findChildren<QPushButton*>())
        offers += button->text() == QStringLiteral("Отметить как ожидаемый");
    // Of the 12 new owners, 10 within the cap and 2 beyond it, one is already expected, so 11
    // still offer the button.
    EXPECT_EQ(offers, 11);

    const auto* owners = named<TavrinDesign::TavrinReading>(view, "newOwners");
    ASSERT_NE(owners, nullptr);
    // The reading counts the owners beyond the cap too: 10 + 2.
    EXPECT_EQ(owners->value().toStdString(), "12");
    EXPECT_EQ(owners->palette().color(QPalette::WindowText),
              TavrinDesign::TavrinTokens::Palette::amber.resolved(view.palette()));
    const auto* status = named<TavrinDesign::TavrinStatus>(view, "trailState");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text().toStdString(), "Запускается");  // no health record yet
}

TEST_F(NetTrailViewTest, ADayWithoutAlertsHasNoCardAndItsCountInThePrimaryColour) {
    const std::string today = NetTrailFiles::dayString(Clock::now());
    // Exactly 40 destinations and no alerts, so neither the line about further destinations nor
    // the card of new owners has a reason to appear.
    NetTrailFiles::write(dayOf(today, 40, 0, 0, 0), NetTrailFiles::day(today, NetTrailFiles::days()));
    NetTrailKeeper keeper(quiet());
    keeper.setEnabled(true);
    keeper.refresh();
    QWidget frame;
    NetTrailView view(keeper, {}, &frame);
    const QStringList texts = shownTexts(view);
    EXPECT_FALSE(texts.contains(QStringLiteral("Впервые за всё время")));
    EXPECT_FALSE(texts.contains(QStringLiteral("и ещё 0")));
    const auto* owners = named<TavrinDesign::TavrinReading>(view, "newOwners");
    ASSERT_NE(owners, nullptr);
    EXPECT_EQ(owners->value().toStdString(), "0");
    // A count of zero takes the ordinary text colour; the amber of the previous test marks a count
    // above zero.
    EXPECT_EQ(owners->palette().color(QPalette::WindowText), view.palette().color(QPalette::WindowText));
}

// The day's note speaks the view's language, whatever the system's locale says.
TEST_F(NetTrailViewTest, TheDaysFreshnessNoteSpeaksTheViewsLanguage) {
    // A day has to be on disk for the window to have a freshness note about it.
    const std::string today = NetTrailFiles::dayString(Clock::now());
    NetTrailFiles::write(dayOf(today, 1, 0, 0, 0), NetTrailFiles::day(today, NetTrailFiles::days()));
    NetTrailKeeper keeper(quiet());
    keeper.setEnabled(true);
    keeper.refresh();
    freshnessLanguages::forEach([&](const freshnessLanguages::Case& c) {
        NetTrailView::Options options;
        options.language = c.language;
        QWidget frame;
        NetTrailView view(keeper, options, &frame);
        // The first note found is the one checked.
        const TavrinDesign::TavrinFreshness* note = nullptr;
        for (const QWidget* widget : view.widget()->findChildren<QWidget*>())
            if (!note) note = dynamic_cast<const TavrinDesign::TavrinFreshness*>(widget);
        freshnessLanguages::expectSpoken(note, c);
    });
}

TEST_F(NetTrailViewTest, APastDayIsReadAgainOnlyOnceItsFileChanged) {
    const std::filesystem::path days = NetTrailFiles::days();
    const std::string past = "2026-01-05";
    NetTrailFiles::write(dayOf(past, 3, 0, 0, 0), NetTrailFiles::day(past, days));
    NetTrailKeeper keeper(quiet());
    keeper.setEnabled(true);
    QWidget frame;
    NetTrailView view(keeper, {}, &frame);
    ASSERT_NE(view.dayPicker(), nullptr);
    // One entry for today, which has no file yet, and one for the stored past day.
    ASSERT_EQ(view.dayPicker()->count(), 2);
    EXPECT_EQ(view.dayPicker()->itemText(0).toStdString(), "Сегодня");
    EXPECT_EQ(view.pastDayReads(), 0);

    // Emits the signal that Qt sends when a person picks an item; setting the index from code
    // would not send it.
    view.dayPicker()->activated(1);
    EXPECT_EQ(view.date(), past);
    EXPECT_EQ(rowsOf(view, session("claude", 100)), 3);
    // The file is unchanged, so five redraws must not add to the single read made when the day was
    // chosen.
    for (int i = 0; i < 5; ++i) view.redraw();
    EXPECT_EQ(view.pastDayReads(), 1);

    // Seven destinations instead of three, so the table itself shows which version of the file was
    // read.
    NetTrailFiles::write(dayOf(past, 7, 0, 0, 0), NetTrailFiles::day(past, days));
    view.redraw();
    EXPECT_EQ(view.pastDayReads(), 2);
    EXPECT_EQ(rowsOf(view, session("claude", 100)), 7);

    // Gone: nothing below the header, and no readings.
    std::filesystem::remove(NetTrailFiles::day(past, days));
    view.redraw();
    EXPECT_EQ(rowsOf(view, session("claude", 100)), -1);
    EXPECT_EQ(readings(view), 0);
    // The window stays on the chosen day, empty as it is, rather than jumping back to today.
    EXPECT_EQ(view.date(), past);
}

TEST_F(NetTrailViewTest, TheMenuSwitchesNoticesDeletesAndTurnsTheTrailOff) {
    NetTrailKeeper keeper(quiet());
    QWidget frame;
    NetTrailView view(keeper, {}, &frame);
    // With the trail off there is neither a day picker nor a menu, so the button that switches it
    // on is the way in.
    EXPECT_EQ(view.dayPicker(), nullptr);
    EXPECT_EQ(view.settingsMenu(), nullptr);
    QPushButton* on = nullptr;
    for (QPushButton* button : view.widget()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Включить сетевой след")) on = button;
    ASSERT_NE(on, nullptr);
    on->click();
    EXPECT_TRUE(keeper.settings().enabled);

    // Looks the menu up anew at each call, because the view may build another one when a setting
    // changes; a menu or action kept from before could be gone. Gives null when there is no menu
    // or no such entry.
    auto action = [&](const QString& text) -> QAction* {
        if (!view.settingsMenu()) return nullptr;
        for (QAction* a : view.settingsMenu()->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    QAction* notify = action(QStringLiteral("Уведомлять на этом Mac о новом владельце сети"));
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(notify->isChecked());
    notify->trigger();
    EXPECT_FALSE(keeper.settings().notifyMac);
    EXPECT_FALSE(NetTrailSettings::load().notifyMac);
    keeper.setNotifyMac(true);  // as the settings pane does
    EXPECT_TRUE(action(QStringLiteral("Уведомлять на этом Mac о новом владельце сети"))->isChecked());

    // trigger() has to return while the question is still open, otherwise the test could not reach
    // the box and press its button.
    action(QStringLiteral("Удалить след…"))->trigger();
    QMessageBox* confirmation = view.deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    QAbstractButton* all = nullptr;
    QStringList texts;
    for (QAbstractButton* button : confirmation->buttons()) {
        texts << button->text();
        // The button is found by its Russian text, so its wording is checked along with what it
        // does.
        if (button->text() == QStringLiteral("Удалить всё")) all = button;
    }
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join(", ").toStdString();  // not the toolkit's "Cancel"
    all->click();
    EXPECT_FALSE(keeper.settings().enabled);
    // Deleting also switches the trail off, so the menu goes away with it.
    EXPECT_EQ(view.settingsMenu(), nullptr);
    EXPECT_EQ(named<TavrinDesign::TavrinStatus>(view, "trailState")->text().toStdString(), "Выключен");

    keeper.setEnabled(true);
    // The trail was switched on through the keeper, so finding this entry shows that the open
    // window brought its menu back by itself.
    action(QStringLiteral("Выключить"))->trigger();
    EXPECT_FALSE(keeper.settings().enabled);
}

// The suffix goes into the render's name, so the two directions do not share one.
struct Look {
    const char* suffix;
    Qt::LayoutDirection direction;
};
const Look looks[] = {{"", Qt::LeftToRight}, {"-he", Qt::RightToLeft}};

TEST_F(NetTrailViewTest, RendersOffLearningAndOnWithAlerts) {
    for (int mode : {0, 1, 2}) {
        for (const Look& look : looks) {
            NetTrailKeeper keeper(quiet());
            // Preview fills the keeper with sample records, so the renders need no files. Three
            // modes in two directions give six calls.
            keeper.preview(mode);
            renderViewIn(QStringLiteral("nettrail-window-%1").arg(mode), look.suffix, look.direction, 720,
                         [&](QWidget& frame) { return new NetTrailView(keeper, {}, &frame); });
        }
    }
}

}  // namespace
}  // namespace netTrailViewTest
