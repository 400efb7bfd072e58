/*
 * Presents snapshots to real card widgets, kept off the screen, and checks what they show and
 * which widgets survive from one sample to the next. ShownCard does the common work of creating,
 * presenting and searching a card, while smaller parts such as rings, bars and charts are tested
 * alone. Where a lookup or a click is involved, the event loop is pumped until the monitor reports
 * the expected state. The monitor is declared before the card that uses it, so the card is
 * destroyed first.
 */
#include "CardFixtures.hpp"

#include "../../EventLoop.hpp"
#include "../QuietMonitor.hpp"

#include "Platform/HttpGetTestServer.hpp"
#include "Tavrin_Kelvane/Fans/FanBars.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CoreBars.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/DiskCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/HistoryChart.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/ProcessRow.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Ring.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SegmentBar.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SensorsFansDevicesCards.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace cardViewsTest {
namespace {

using namespace cardFixtures;
using namespace Cards;

// A card of `module` presented from `snapshot`, shown offscreen.
class ShownCard {
public:
    // The off-screen attribute has to be set before show(), or a window would appear. Showing the
    // card lets its children be laid out as in use.
    ShownCard(MonitorModule module, Monitor& monitor) : monitor_(monitor), card_(makeModuleCard(module)) {
        card_->setAttribute(Qt::WA_DontShowOnScreen);
        card_->resize(420, 600);
        card_->show();
    }
    // The default history is a temporary that lives until the end of the calling expression, long
    // enough for the references passed on here.
    void present(const VantorSnapshot& snapshot, const MetricHistory& points = history()) {
        card_->present({snapshot, points, monitor_, snapshot.metrics.timestamp});
    }
    ModuleCardContent& card() { return *card_; }
    // The card's widgets of a kind (by dynamic type: the card's own views have no meta-objects).
    template <class W>
    QList<W*> all() const {
        // The search goes through all descendants and includes hidden ones, so tests that care
        // about visibility filter the result themselves.
        QList<W*> found;
        for (QWidget* widget : card_->findChildren<QWidget*>())
            if (auto* w = dynamic_cast<W*>(widget)) found << w;
        return found;
    }
    // Rows hidden within the card are skipped, so a row that is kept but hidden counts as absent.
    QStringList labels() const {
        QStringList texts;
        for (Row* row : all<Row>())
            if (row->isVisibleTo(card_.get())) texts << QString::fromStdString(row->model().label);
        return texts;
    }

private:
    // Held by reference: the monitor must outlive this object.
    Monitor& monitor_;
    std::unique_ptr<ModuleCardContent> card_;
};

// Matches the displayed name, not a pid, and returns the first such row or null.
Cards::ProcessRow* rowOfPid(const QList<Cards::ProcessRow*>& rows, const QString& name) {
    for (Cards::ProcessRow* row : rows)
        if (row->name() == name) return row;
    return nullptr;
}

TEST(ModuleCards, EveryModuleButHealthHasACard) {
    // The factory returns null for the health module, which has a card class of its own, and a
    // card for the others.
    for (MonitorModule module : MonitorModules::all)
        EXPECT_EQ(makeModuleCard(module) == nullptr, module == MonitorModule::health) << MonitorModules::rawValue(module);
}

// A new sample refills the widgets of the pids, sections and rows that stay, adds those
// that came and deletes those that went.
TEST(ModuleCards, ANewSampleRedrawsInPlaceByKey) {
    Monitor monitor(quietMonitor());
    ShownCard cpu(MonitorModule::cpu, monitor);
    VantorSnapshot first = desktop();
    cpu.present(first);
    Cards::ProcessRow* firefox = rowOfPid(cpu.all<Cards::ProcessRow>(), "firefox");
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->value(), "50.5%");  // two processes of one app
    EXPECT_TRUE(rowOfPid(cpu.all<Cards::ProcessRow>(), "cc1plus")->tagged());
    EXPECT_FALSE(rowOfPid(cpu.all<Cards::ProcessRow>(), "Xorg")->tagged());
    // The pointers are kept so that later comparisons test identity: equal lists mean the same
    // widgets, not merely similar ones.
    const QList<CardSection*> sections = cpu.all<CardSection>();
    const QList<HistoryChart*> charts = cpu.all<HistoryChart>();

    VantorSnapshot second = first;
    // The index relies on the order of processes in the desktop fixture, as does processes[0]
    // below.
    second.processes.erase(second.processes.begin() + 3);  // cc1plus went
    // The entry is a sum over two processes. With one of them at 70 it reads 82.0%, so the other
    // adds 12.0, and this one stood at 38.5 before.
    second.processes[0].cpuPercent = 70;
    second.processes.push_back(process(9000, "rustc", "/usr/bin/rustc", 8, 100));
    cpu.present(second);
    // The same pointer with a new value shows that the row was refilled and not rebuilt.
    EXPECT_EQ(rowOfPid(cpu.all<Cards::ProcessRow>(), "firefox"), firefox);
    EXPECT_EQ(firefox->value(), "82.0%");
    EXPECT_FALSE(rowOfPid(cpu.all<Cards::ProcessRow>(), "cc1plus"));
    EXPECT_EQ(cpu.all<Cards::ProcessRow>().size(), 5);
    EXPECT_EQ(cpu.all<CardSection>(), sections);
    EXPECT_EQ(cpu.all<HistoryChart>(), charts);

    cpu.present(noSensors());  // the temperature ring and the uptime row go
    EXPECT_FALSE(cpu.labels().contains("Работает"));
    monitor.willTerminate();
}

TEST(ModuleCards, CoreBarsFollowTheEfficiencyCount) {
    CoreBars bars;
    bars.resize(200, CoreBars::barHeight);
    // The last share is beyond the full range: its bar stops at barHeight, while the spoken
    // description still reports 200%.
    bars.set({0.0, 0.5, 1.0, 2.0}, 2);
    EXPECT_EQ(bars.filledHeight(0), 1);  // an idle core still shows
    EXPECT_EQ(bars.filledHeight(1), 17);
    EXPECT_EQ(bars.filledHeight(3), CoreBars::barHeight);
    EXPECT_EQ(bars.accessibleName(), "Загрузка ядер");
    EXPECT_EQ(bars.accessibleDescription(), "0%, 50%, 100%, 200%");
    // Maps a horizontal position to a core: across a width of 200, position 1 falls on the first
    // bar and 199 on the last.
    EXPECT_EQ(bars.barAt(1), 0u);
    EXPECT_EQ(bars.barAt(199), 3u);
}

TEST(ModuleCards, RingsHoldTheirShareAndTextSize) {
    // Shares are held to 0 to 1, and NaN counts as 0, which a plain comparison-based clamp would
    // let through.
    const std::pair<double, double> fractions[] = {{1.4, 1}, {-0.2, 0}, {std::nan(""), 0}, {0.42, 0.42}};
    for (const auto& [value, shown] : fractions) EXPECT_DOUBLE_EQ(ringFraction(value), shown) << value;
    Ring large(74), small(52);
    large.set(0.5, "50%", std::nullopt);
    // A value below the scale empties the ring but leaves the text as given. The caption serves as
    // the accessible name and the text as its description.
    small.set(-1, "25°", QStringLiteral("темп."));
    EXPECT_EQ(large.textPoints(), 18);
    EXPECT_EQ(small.textPoints(), 12);
    EXPECT_EQ(small.shownFraction(), 0);
    EXPECT_EQ(small.caption(), QStringLiteral("темп."));
    EXPECT_EQ(small.accessibleName(), "темп.");
    EXPECT_EQ(small.accessibleDescription(), "25°");
}

TEST(ModuleCards, ARingsTextFitsInsideItsTicks) {
    // Sized in design points like every other text (18 of them, not 18 of Qt's larger
    // points), and smaller still where the text would reach the ring: "100%" stood over it,
    // then touched the ticks; it keeps 2 px clear of them on either side.
    for (const int side : {74, 70, 52}) {
        Ring ring(side);
        for (const QString& text : {QStringLiteral("5%"), QStringLiteral("86%"), QStringLiteral("100%")}) {
            SCOPED_TRACE(std::to_string(side) + " " + text.toStdString());
            ring.set(0.5, text, std::nullopt);
            const QFont font = ring.textFont(text);
            // Half the side minus 4 px is the width allowed for the text, 2 px clear at either
            // end, with 0.5 px of tolerance: 74 * 0.5 - 4 + 0.5 = 33.5.
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), side * 0.5 - 4 + 0.5);
            // The fitted font may shrink but must not exceed the ring's normal size; the tiny
            // addend absorbs floating-point error.
            EXPECT_LE(font.pointSizeF(), TavrinDesign::fontOfSize(font, ring.textPoints()).pointSizeF() + 1e-9);
        }
    }
}

// A width is the part's share of 200 minus 1: 25 of 100 gives 50 - 1 = 49. With the total counted
// as 1, three parts give 600 - 1 = 599, so a width can exceed the bar. One of 1000 gives 0.2 - 1,
// which is held at 0.
TEST(ModuleCards, SegmentBarWidths) {
    const struct {
        std::vector<Cards::BarPart> parts;
        std::uint64_t total;
        std::vector<double> widths;
    } cases[] = {
        {{{25, CardColor::blue}, {50, CardColor::red}}, 100, {49, 99}},
        {{{0, CardColor::blue}, {3, CardColor::red}}, 0, {0, 599}},  // a total of 0 counts as 1
        {{{1, CardColor::blue}}, 1000, {0}},                          // never below 0
    };
    for (const auto& c : cases) EXPECT_EQ(barPartWidths(c.parts, c.total, 200), c.widths);
}

TEST(ModuleCards, AChartNeedsTwoPointsAndListsSeriesOnlyWhenThereAreTwo) {
    HistoryChart one({{"Занято", CardColor::purple, [](const MetricHistory::Point& p) { return p.memory * 100; }}},
                     ChartDomain{0, 100}, "%");
    // One point cannot form a line, so the chart says it is still collecting.
    one.setPoints(history(1).points);
    EXPECT_TRUE(one.collecting());
    one.setPoints(history(21).points);
    EXPECT_FALSE(one.collecting());
    EXPECT_TRUE(one.legendNames().isEmpty());
    // The fixture's points are 3 s apart: 21 points span 20 * 3 = 60 s, shown as 1 minute, and the
    // 10 points below span 27 s.
    EXPECT_EQ(one.legendText(), "% · 1 мин");
    HistoryChart two({{"Чтение", CardColor::blue, [](const MetricHistory::Point& p) { return p.diskRead; }},
                      {"Запись", CardColor::red, [](const MetricHistory::Point& p) { return p.diskWrite; }}},
                     std::nullopt, byteRateUnit);
    two.setPoints(history(10).points);
    EXPECT_EQ(two.legendNames(), (QStringList{"Чтение", "Запись"}));
    EXPECT_EQ(two.legendText(), "МБ/с · 27 с");
}

// The unfolded list of further sensors stays unfolded across samples.
TEST(ModuleCards, TheSensorsUnfoldIsKept) {
    Monitor monitor(quietMonitor());
    ShownCard card(MonitorModule::sensors, monitor);
    card.present(sevenTemperatures());
    // The cast holds because the factory was asked for the sensors module. The reference stays
    // good across samples, since present() refills this same card.
    auto& sensors = static_cast<SensorsCard&>(card.card());
    ASSERT_TRUE(sensors.moreButton());
    // Five of the seven temperatures are shown and the two coolest are folded away; the extra one
    // added later makes it three.
    EXPECT_EQ(sensors.moreButton()->text(), "Ещё датчиков: 2");
    EXPECT_FALSE(card.labels().contains("Composite"));  // the coolest are folded away
    sensors.moreButton()->click();
    EXPECT_TRUE(card.labels().contains("Composite"));
    VantorSnapshot next = sevenTemperatures();
    next.sensors->temperatures.push_back({"extra", 20});
    card.present(next);
    EXPECT_EQ(sensors.moreButton()->text(), "Ещё датчиков: 3");
    EXPECT_TRUE(card.labels().contains("extra"));
    QStringList texts;
    for (QLabel* label : card.all<QLabel>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Вентилятора нет — пассивное охлаждение"));

    // The button is asked for anew after each sample because it can disappear, as it does here.
    VantorSnapshot five = desktop();  // five sensors or fewer: no toggle
    card.present(five);
    EXPECT_FALSE(sensors.moreButton());
    monitor.willTerminate();
}

TEST(ModuleCards, FanBarsShowTheSnapshotsFansBeforeTheControllerHasAny) {
    Monitor monitor(quietMonitor());
    // Makes sure that the two bars below can come only from the snapshot and not from the
    // controller.
    ASSERT_TRUE(monitor.fans().lastFans().empty());
    ShownCard card(MonitorModule::fans, monitor);
    card.present(desktop());
    ASSERT_EQ(card.all<FanBars>().size(), 1);
    EXPECT_EQ(card.all<FanBars>()[0]->count(), 2u);
    QStringList texts;
    for (QLabel* label : card.all<QLabel>()) texts << label->text();
    EXPECT_FALSE(texts.contains("При выходе из Kelvane вентиляторы возвращаются к системе."));  // no ready helper
    monitor.willTerminate();
}

TEST(ModuleCards, PressingAVolumeOpensTheDiskSectionAtIt) {
    Monitor monitor(quietMonitor());
    std::vector<std::string> opened;
    // The action for a press is passed in, so the test records the path instead of opening another
    // section.
    DiskCard card(nullptr, [&](Monitor&, const std::string& path) { opened.push_back(path); });
    card.present({desktop(), history(), monitor, Clock::now()});
    QList<QAbstractButton*> volumes;
    // The volume buttons are told apart from other buttons by their tooltip, so a change to that
    // text has to be made here too.
    for (QAbstractButton* b : card.findChildren<QAbstractButton*>())
        if (b->toolTip() == "Место на диске…") volumes << b;
    ASSERT_EQ(volumes.size(), 2);
    volumes[1]->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"/home"}));
    monitor.willTerminate();
}

// "Узнать" against a loopback address service: a double press asks once, and the address
// shows after the lookup's tick.
TEST(ModuleCards, TheAddressIsLookedUpOnceOnADoublePress) {
    HttpGetTestServer service(HttpGetTestServer::response(200, R"({"ip":"198.51.100.4"})"));
    // The slow answer keeps the first lookup running while the second click arrives; with an
    // instant one the double press would prove little.
    service.delay(300);
    Monitor::Options o = quietMonitor();
    const std::string url = service.url("/?format=json");
    // The address is captured by value, because the reader runs later, from within the monitor.
    o.extrasReaders->publicAddress = [url] { return PublicAddress::fetch(url); };
    o.sample = [] { return desktop(); };
    Monitor monitor(std::move(o));
    // The first sample must be complete before its snapshot is dereferenced below.
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    ShownCard card(MonitorModule::network, monitor);
    card.present(*monitor.snapshot(), monitor.history());
    QPushButton* button = nullptr;
    for (QPushButton* b : card.all<QPushButton>())
        if (b->text() == "Узнать") button = b;
    ASSERT_TRUE(button);
    button->click();
    button->click();
    // The flag is already set when click() returns, which is how the second press can be ignored.
    EXPECT_TRUE(monitor.fetchingAddress());
    EXPECT_FALSE(button->isVisibleTo(&card.card()));  // a spinner while it asks
    ASSERT_TRUE(pumpUntil([&] { return !monitor.fetchingAddress(); }));
    // The end of the lookup is not enough: the address reaches the card only through a later
    // snapshot, so that one is waited for as well.
    ASSERT_TRUE(pumpUntil([&] {
        return !monitor.sampling() && monitor.snapshot()->extras && monitor.snapshot()->extras->publicAddress;
    }));
    card.present(*monitor.snapshot(), monitor.history());
    EXPECT_EQ(service.requests().size(), 1u);
    QStringList texts;
    // Only visible labels count, so an address held by a hidden label would not pass.
    for (QLabel* label : card.all<QLabel>())
        if (label->isVisibleTo(&card.card())) texts << label->text();
    EXPECT_TRUE(texts.contains("198.51.100.4"));
    EXPECT_EQ(button->text(), "Обновить");
    EXPECT_TRUE(button->isVisibleTo(&card.card()));
    monitor.willTerminate();
}

TEST(ModuleCards, PowerCardPiecesFollowTheReadings) {
    Monitor monitor(quietMonitor());
    ShownCard card(MonitorModule::power, monitor);
    const auto titles = [&] {
        QStringList out;
        for (CardSection* s : card.all<CardSection>())
            if (s->isVisibleTo(&card.card())) out << s->title();
        // Sorted so that the comparison does not depend on the order in which the widgets were
        // created.
        out.sort();
        return out;
    };
    card.present(laptopOnBattery());
    EXPECT_EQ(titles(), (QStringList{"Аккумулятор", "Потребление"}));
    EXPECT_EQ(card.labels(), (QStringList{"Сейчас", "Состояние", "Циклы", "Температура"}));
    VantorSnapshot noDraw = laptopOnBattery();
    // Without a total draw its row goes, but the section title stays.
    noDraw.sensors->systemWatts.reset();
    card.present(noDraw);  // the draw section keeps only the glance's place
    EXPECT_EQ(titles(), (QStringList{"Аккумулятор", "Потребление"}));
    EXPECT_FALSE(card.labels().contains("Сейчас"));
    card.present(desktopOnUps());
    EXPECT_EQ(titles(), (QStringList{"ИБП \u2068Back-UPS ES 700\u2069", "Потребление"}));
    card.present(noSensors());
    EXPECT_TRUE(titles().isEmpty());
    monitor.willTerminate();
}

TEST(ModuleCards, DevicesCardListsEachLevel) {
    Monitor monitor(quietMonitor());
    ShownCard card(MonitorModule::devices, monitor);
    card.present(earbudsWithCase());
    QStringList texts;
    for (QLabel* label : card.all<QLabel>()) texts << label->text();
    EXPECT_TRUE(texts.contains("L") && texts.contains("R") && texts.contains("футляр"));
    card.present(desktop());
    // Checks for no labels at all, hidden ones included, so the earlier rows must really be
    // removed.
    EXPECT_TRUE(card.all<QLabel>().isEmpty());  // no devices: an empty card
    monitor.willTerminate();
}

}  // namespace
}  // namespace cardViewsTest
