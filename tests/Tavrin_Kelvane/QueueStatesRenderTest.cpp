// The queue window in the states its notices tell of, and empty, each on a light and a
// dark panel and right to left (-he), into build/tests/renders/queue-window-<state>-...:
// - stalled: a running job gone silent with jobs waiting behind it, and the simulator
//   service not answering while a job that needs simulators waits (the silent-job and
//   simulator-stall notices go to the desktop's notification server; the window shows
//   the silent label and the simulator-service line);
// - empty: no jobs and no finished jobs this week.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "QueueScene.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Notices/QueueNotices.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace queueStatesRenderTest {
namespace {

using namespace queueScene;

void renderStates(Monitor& monitor, const std::optional<std::vector<QueueRecord>>& history, const QString& state,
                  const std::function<void(QueueView&)>& check) {
    const QString folder = rendersFolder();
    const TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    for (const bool rightToLeft : {false, true}) {
        for (const bool dark : {false, true}) {
            QueueView view(monitor, history);
            view.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
            view.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            view.resize(460, 560);
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.show();
            pumpQueued();
            check(view);
            EXPECT_EQ(cutTexts(view), QStringList()) << state.toStdString();
            const QString file = folder + "/queue-window-" + state + (dark ? "-dark" : "-light") + (rightToLeft ? "-he" : "") + ".png";
            EXPECT_TRUE(renderTo(view, file)) << file.toStdString();
        }
    }
}

TEST(QueueStatesRender, ASilentJobAndTheSimulatorServiceNotAnswering) {
    Sleeper holder;
    const std::int32_t h = holder.pid();
    Scene scene;
    const std::vector<QueueTicket> queue{
        with(running("R1", 14 * 60, h), [](QueueTicket& t) {
            t.silentSeconds = 11 * 60;
            t.label = "swift test --parallel";
        }),
        with(waiting("W1", 6 * 60, h), [](QueueTicket& t) { t.needs = std::vector<std::string>{"simulator"}; }),
        waiting("W2", 2 * 60, h),
    };
    storeTickets(queue);
    SimHealth down;
    down.state = SimHealth::State::notResponding;
    down.checked = Clock::now();
    down.since = Clock::now() - std::chrono::minutes(12);
    down.save();
    ASSERT_TRUE(scene.pass());

    // The notices the owner is sent about this queue: both, once each.
    std::vector<std::string> posted;
    QueueNotices::Hooks hooks;
    hooks.post = [&](const std::string& title, const std::string&, const std::string& identifier) {
        posted.push_back(identifier + ": " + title);
    };
    hooks.remove = [](const std::string&) {};
    hooks.list = [](const std::string&, std::function<void(const std::vector<std::string>&)> then) { then({}); };
    hooks.listingMayAnswer = [] { return true; };
    hooks.macName = [] { return std::string("Studio"); };
    hooks.now = [] { return Clock::now(); };
    QueueNotices notices(std::move(hooks));
    notices.postQueueNotices(scene.monitor->jobQueue(), down);
    notices.postQueueNotices(scene.monitor->jobQueue(), down);
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted, (std::vector<std::string>{"queue-silent-R1: Задача ИИ молчит",
                                                "queue-simulators: Служба симуляторов не отвечает"}));

    renderStates(*scene.monitor, std::vector<QueueRecord>{}, "stalled", [](QueueView& view) {
        const JobRows::Section& model = view.section()->model();
        EXPECT_TRUE(model.simulatorsDown);
        EXPECT_FALSE(view.section()->simulatorsLine()->isHidden());
        ASSERT_EQ(model.rows.size(), 3u);
        EXPECT_EQ(model.rows[0].status, JobRows::Row::Status::silent);
        EXPECT_EQ(model.rows[0].statusText, "молчит 11 мин");
        EXPECT_EQ(model.rows[1].status, JobRows::Row::Status::waitsForSimulators);
    });
}

TEST(QueueStatesRender, AnEmptyQueueAndNoFinishedJobs) {
    Scene scene;
    storeTickets({});
    ASSERT_TRUE(scene.pass());
    renderStates(*scene.monitor, std::nullopt, "empty", [](QueueView& view) {
        EXPECT_TRUE(view.section()->model().rows.empty());
        EXPECT_TRUE(view.finishedRows().empty());
        // Both lines that say so are shown.
        int shown = 0;
        // The line views are plain widgets (no meta-object of their own): found by their type.
        for (QWidget* widget : view.findChildren<QWidget*>())
            if (auto* text = dynamic_cast<QueueWidgets::WrapText*>(widget);
                text && text->isVisible() && (text->text().startsWith(QStringLiteral("Очередь пуста")) ||
                                      text->text() == QStringLiteral("За последнюю неделю задач не было.")))
                ++shown;
        EXPECT_EQ(shown, 2);
    });
}

}  // namespace
}  // namespace queueStatesRenderTest
