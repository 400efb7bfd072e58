// The AI processes as the monitor page lists them (grouped by app, busiest first, five at
// most), the health card's texts and sections, and "Остановить" from a row's context
// menu stopping a stand-in agent's task as the owner.

#include "Tavrin_Kelvane/SuggestionScene.hpp"
#include "tavvan/FakeAgent.hpp"

#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/MonitorWindow/AITasks.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/SmallViews/Section.hpp"
#include "TavrinDesign/Dial.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace aiTasksTest {
namespace {

constexpr std::uint64_t mb = 1024 * 1024;

ProcessSample task(std::int32_t pid, std::string name, double cpu, std::optional<std::string> app = std::nullopt) {
    ProcessSample p;
    p.pid = pid;
    p.name = std::move(name);
    p.appName = std::move(app);
    p.cpuPercent = cpu;
    p.memoryBytes = 100 * mb;
    p.realBytes = 90 * mb;
    p.privateBytes = 80 * mb;
    p.category = ProcessCategory::aiTask;
    return p;
}

std::vector<std::int32_t> pidsOf(const std::vector<ProcessSample>& tasks) {
    std::vector<std::int32_t> pids;
    for (const ProcessSample& t : tasks) pids.push_back(t.pid);
    return pids;
}

TEST(AITasks, OneRowPerAppBusiestFirstAndFiveAtMost) {
    // Two processes of one app: one row with the first pid, the sums, no real or private size.
    const std::vector<ProcessSample> pair{task(10, "node", 30.0, "Cursor"), task(11, "tsc", 12.5, "Cursor")};
    const std::vector<ProcessSample> one = Cards::groupedByApp(pair);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].pid, 10);
    EXPECT_EQ(AITasks::cpuText(one[0].cpuPercent), "42.5%");
    EXPECT_EQ(one[0].memoryBytes, 200 * mb);
    EXPECT_FALSE(one[0].realBytes);
    EXPECT_FALSE(one[0].privateBytes);
    EXPECT_EQ(Cards::groupedByApp({task(1, "cargo", 5)})[0].realBytes, 90 * mb);  // alone it keeps them

    // Seven apps: the five busiest, equal shares in their order.
    const std::vector<ProcessSample> seven{task(1, "a", 5),  task(2, "b", 40), task(3, "c", 5), task(4, "d", 1),
                                           task(5, "e", 20), task(6, "f", 5),  task(7, "g", 5)};
    EXPECT_EQ(pidsOf(AITasks::top(seven)), (std::vector<std::int32_t>{2, 5, 1, 3, 6}));
}

TEST(HealthCard, TextsOfAdviceDeductionsAndTotals) {
    Assessment a;
    a.recommendedParallelJobs = 2;
    a.recommendedBuildThreads = 6;
    EXPECT_EQ(HealthTexts::advice(a), "ИИ может параллельно: тяжёлых задач — 2, потоков сборки — 6");
    a.recommendedParallelJobs = 0;
    EXPECT_EQ(HealthTexts::advice(a), "ИИ: новые тяжёлые задачи не запускать");
    EXPECT_EQ(HealthTexts::deduction(7), "\u22127");
    // The totals count every process before grouping.
    std::vector<ProcessSample> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(task(i + 1, "p", 10.25, "Same"));
    EXPECT_EQ(HealthTexts::totalLabel(seven), "Всего: 7");
    EXPECT_EQ(HealthTexts::totalValue(seven), "72%  700 МБ");
}

TEST(HealthCard, SectionsFollowTheSampleAndTheLiveQueue) {
    SuggestionScene scene;
    HealthCard card(*scene.monitor, AppLanguage::ru);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();

    VantorSnapshot s;
    s.assessment.level = LoadLevel::overloaded;
    card.present(s);
    EXPECT_FALSE(card.ring());  // no health score
    EXPECT_EQ(card.levelText(), "Мак перегружен");
    EXPECT_FALSE(card.adviceText());  // no assistant link read
    EXPECT_FALSE(card.deductions());
    EXPECT_TRUE(card.queue()->isHidden());  // an empty queue

    Health health;
    health.score = 77;
    health.deductions = {{7, "Swap in use", "своп занят", std::nullopt}};
    s.health = health;
    s.aiTasks = {task(10, "node", 30.0, "Cursor"), task(11, "tsc", 12.5, "Cursor")};
    card.present(s);
    ASSERT_TRUE(card.ring());
    EXPECT_EQ(card.ring()->measure().value(), 77);
    ASSERT_TRUE(card.deductions());
    EXPECT_EQ(card.deductions()->title(), "Снижают здоровье");
    EXPECT_EQ(card.aiTotalText(), "Всего: 2 42%  200 МБ");
    EXPECT_EQ(card.tasks()->order(), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(card.tasks()->row(10)->valueText(), "42.5%");
}

// A task row is a card's process row: the app's icon, the name, the "ИИ" tag, and the
// CPU share at the end; it follows its task in place.
TEST(AITasks, ARowShowsTheAppIconTheAITagAndTheShare) {
    SuggestionScene scene;
    AITasksList list(*scene.monitor, true);
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    ProcessSample node = task(10, "node", 30.0, "Cursor");
    node.path = "/usr/bin/node";
    list.set({node});
    AITaskRow* row = list.row(10);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->icon().isNull());
    EXPECT_TRUE(row->tagged());
    EXPECT_EQ(row->name(), "node");
    EXPECT_EQ(row->valueText(), "30.0%");
    EXPECT_EQ(row->toolTip(), "node · PID 10 · Cursor");
    node.cpuPercent = 7.26;
    list.set({node});
    EXPECT_EQ(list.row(10), row);
    EXPECT_EQ(row->valueText(), "7.3%");
}

TEST(AITasks, StopFromTheContextMenuStopsTheTaskAsTheOwner) {
    tavvantest::FakeAgent agent;
    ASSERT_GT(agent.task(), 0);
    SuggestionScene scene;
    ProcessSample sample = task(agent.task(), "sleep", 5);
    sample.arguments = "/bin/sleep 120";
    AITasksList list(*scene.monitor, true);
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
    list.set({sample});
    AITaskRow* row = list.row(agent.task());
    ASSERT_TRUE(row);

    const int samples = scene.samplesTaken();
    QString offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        offered = menu->actions().value(0)->text();
        menu->actions().value(0)->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row, &event);
    EXPECT_EQ(offered, "Остановить");
    AppActions& actions = AppActions::of(*scene.monitor);
    ASSERT_TRUE(pumpUntil([&] { return !actions.stopping(); }));
    EXPECT_TRUE(pumpUntil([&] { return !ProcessSignals::startTicks(agent.task()); })) << "the task still runs";
    const std::vector<VantorStore::Action> stops = SuggestionScene::logged("stop_ai_process");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].actor, "owner");
    EXPECT_EQ(stops[0].pid, agent.task());
    EXPECT_TRUE(pumpUntil([&] { return scene.samplesTaken() > samples; }));  // a sample follows at once
}

}  // namespace
}  // namespace aiTasksTest
