// The power history's periods beyond the day and the week: a month, a custom period with
// its date pickers open, and a period with nothing measured, rendered on a light and a
// dark window into build/tests/renders/power-history-<state>-<light|dark>.png.

#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace powerStatesRenderTest {
namespace {

using namespace powerViewFixture;

// The view on a frame of each appearance, `width` wide, at the demonstration's clock;
// `with` sets its state once it is shown. Popups it opens are drawn where they stand over it.
void renderStates(const QString& state, bool ups, const std::function<void(PowerHistoryView&)>& with) {
    constexpr int width = 720;
    constexpr int margin = 16;
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        auto* view = new PowerHistoryView(ups, &frame);
        atDemoMoment(view->model());
        view->move(margin, margin);
        view->setFixedWidth(width);
        view->setMinimumHeight(640);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        with(*view);
        settle();
        view->adjustSize();
        if (view->hasHeightForWidth()) view->resize(width, view->heightForWidth(width));
        frame.resize(width + 2 * margin, view->height() + 2 * margin);
        settle();
        EXPECT_EQ(cutTexts(*view), QStringList()) << state.toStdString();
        // The frame and the popups over it, whole, on the frame's colour.
        QList<QFrame*> popups;
        QRect whole(QPoint(0, 0), frame.size());
        for (QFrame* popup : view->findChildren<QFrame*>()) {
            if (!(popup->windowFlags() & Qt::Popup) || !popup->isVisible()) continue;
            // A popup is a window of its own: in the application it takes the
            // application's palette, which the frame stands in for here.
            popup->setPalette(frame.palette());
            popups.append(popup);
            whole |= QRect(popup->pos() - frame.mapToGlobal(QPoint(0, 0)), popup->size());
        }
        QImage image(whole.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(frame.palette().color(QPalette::Window));
        QPainter painter(&image);
        painter.translate(-whole.topLeft());
        painter.drawImage(QPoint(0, 0), TavrinDesignTest::picture(frame));
        for (QFrame* popup : popups) painter.drawImage(popup->pos() - frame.mapToGlobal(QPoint(0, 0)), TavrinDesignTest::picture(*popup));
        painter.end();
        const QString file = folder + "/power-history-" + state + (dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        for (QFrame* popup : view->findChildren<QFrame*>())
            if (popup->windowFlags() & Qt::Popup) popup->close();
        settle();
    }
}

TEST(PowerStatesRender, AMonthBehindAUPS) {
    PowerFolder folder;
    PowerHistory::writeDemo(folder.path(), demoMoment(), true);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderStates("month", true, [](PowerHistoryView& view) {
        view.chooseKind(PowerPeriod::Kind::month);
        view.model().load();
        settle();
        EXPECT_EQ(view.model().period().kind, PowerPeriod::Kind::month);
        ASSERT_TRUE(view.chart());
        EXPECT_EQ(view.chart()->model().unit, "кВт·ч");
        EXPECT_EQ(view.emptyText(), nullptr);
    });
}

TEST(PowerStatesRender, ACustomPeriodWithItsDatePickersOpen) {
    PowerFolder folder;
    const Date now = demoMoment();
    PowerHistory::writeDemo(folder.path(), now, false);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderStates("custom", false, [&](PowerHistoryView& view) {
        view.setCustomRange(plus(now, -10 * 86'400.0), now);
        view.chooseKind(PowerPeriod::Kind::custom);
        view.model().load();
        settle();
        EXPECT_TRUE(view.choosing());
        EXPECT_EQ(view.laterButton()->isVisible(), false);  // a custom period has no steps
        ASSERT_TRUE(view.chart());
        int pickers = 0;
        for (QFrame* popup : view.findChildren<QFrame*>())
            if ((popup->windowFlags() & Qt::Popup) && popup->isVisible()) pickers += popup->findChildren<QDateEdit*>().size();
        EXPECT_EQ(pickers, 2);  // "С" and "По"
    });
}

TEST(PowerStatesRender, APeriodWithNothingMeasured) {
    PowerFolder folder;
    // A day recorded two weeks ago; this week holds nothing.
    const Date now = demoMoment();
    folder.record(plus(now, -14 * 86'400.0), 600, 40);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderStates("empty", false, [](PowerHistoryView& view) {
        view.chooseKind(PowerPeriod::Kind::day);
        view.model().load();
        settle();
        ASSERT_NE(view.emptyText(), nullptr);
        EXPECT_TRUE(view.emptyText()->text().startsWith(QStringLiteral("За этот период Kelvane ничего не измерил")));
        EXPECT_EQ(view.chart(), nullptr);
    });
}

}  // namespace
}  // namespace powerStatesRenderTest
