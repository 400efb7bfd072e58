/*
 * Drives the small power summary through its lines of text, its minute timer, its link and its
 * rendered look. Each test that builds a glance opens a PowerFolder first; where the day matters,
 * the model is then put at a chosen moment with fix or atDemoMoment. A direct load() answers at
 * once, while the loads that showing the widget starts are awaited with settle(). The link has two
 * ways out, both exercised here: the openHistory callback where one is set, else the main window.
 * The phone test also changes the application's palette and the folder of paired devices, which
 * the whole process shares, and puts both back.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryGlance.hpp"

#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/ViewRender.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TestFolder.hpp"

#include <QApplication>

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace powerHistoryGlanceTest {
namespace {

using namespace powerViewFixture;

const Date now = at("2026-03-10T13:00:00Z");

TEST(PowerHistoryGlance, ShowsTodayTheLastOutageAndTheLink) {
    PowerFolder folder;
    PowerHistoryGlance glance(true);
    fix(glance.model(), now);
    // With nothing loaded the outage line comes first, and the link is the second of the two
    // texts.
    EXPECT_EQ(glance.texts().mid(0, 1), (QStringList{"Отключений питания не было."}));
    EXPECT_EQ(glance.texts().size(), 2);
    EXPECT_TRUE(glance.texts().back().contains("История питания…"))
        << "before the first load: no today line, no phone notice without a paired phone";

    glance.model().load();
    EXPECT_EQ(glance.texts().front(), "История питания начнётся с этой минуты.");

    // 40 W over 3600 s makes the 40 Wh expected below; 05:00 UTC falls on the same day as `now`.
    folder.record(at("2026-03-10T05:00:00Z"), 3600, 40);
    glance.model().load();
    EXPECT_EQ(glance.texts().front(), "Сегодня · Сам Mac = 40 Вт·ч");

    // The second glance reads the same folder, so its today line is the same; that line and the
    // link are its two texts.
    PowerHistoryGlance laptop(false);
    fix(laptop.model(), now);
    laptop.model().load();
    EXPECT_EQ(laptop.texts().size(), 2) << "no outage line without a UPS";
    EXPECT_EQ(laptop.texts().front(), "Сегодня · Сам Mac = 40 Вт·ч");

    int opened = 0;
    laptop.openHistory = [&] { ++opened; };
    // Emitting the label's signal stands in for a click. The link is found as the last label, so a
    // label added after it would break this lookup.
    laptop.findChildren<QLabel*>().back()->linkActivated("power");
    EXPECT_EQ(opened, 1);
}

TEST(PowerHistoryGlance, ReloadsWhenShownAndEveryMinuteWhileShown) {
    PowerFolder folder;
    PowerHistoryGlance glance(false);
    // With this attribute show() and hide() still send their events, which start and stop the
    // timer, but no window appears on the screen.
    glance.setAttribute(Qt::WA_DontShowOnScreen);
    glance.show();
    EXPECT_EQ(glance.model().loading(), 1);
    EXPECT_TRUE(glance.minute().isActive());
    EXPECT_EQ(glance.minute().interval(), 60'000);
    // Fires the tick without waiting a minute. The call is direct, so the reload has been counted
    // by the time it returns: loading() stands at 1 after the show, 2 after the tick and 3 after
    // the second show.
    QMetaObject::invokeMethod(&glance.minute(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(glance.model().loading(), 2);
    glance.hide();
    EXPECT_FALSE(glance.minute().isActive());
    glance.show();
    EXPECT_EQ(glance.model().loading(), 3) << "shown again, read again";
    settle();
    EXPECT_TRUE(glance.model().today());
}

TEST(PowerHistoryGlance, ItsLinkOpensTheMainWindowAtThePowerSection) {
    PowerFolder folder;
    auto monitor = std::make_unique<Monitor>(quietMonitor());
    {
        // openHistory stays unset, so the link goes to the main window. The glance is destroyed
        // before the checks, which shows that the window does not depend on the widget that opened
        // it.
        PowerHistoryGlance glance(true);
        glance.findChildren<QLabel*>().back()->linkActivated("power");
    }
    ASSERT_NE(MainWindow::existing(), nullptr);
    EXPECT_EQ(MainWindow::existing()->section(), MainSection::power);
    EXPECT_NE(dynamic_cast<PowerHistoryView*>(MainWindow::existing()->content()), nullptr);
    MainWindow::existing()->close();
    monitor->willTerminate();
    // existing() need not turn null the moment the monitor is dropped, so the check after this
    // pumps events until it does.
    monitor.reset();
    EXPECT_TRUE(pumpUntil([] { return MainWindow::existing() == nullptr; }));  // it went with its monitor
}

TEST(PowerHistoryGlance, RendersBehindAUPSWithItsLastOutage) {
    PowerFolder folder;
    PowerHistory::writeDemo(folder.path(), demoMoment(), true);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-glance", 300, [](QWidget& frame) {
        // The frame is the parent and so owns the glance; the pointer handed back is not for
        // deleting.
        auto* glance = new PowerHistoryGlance(true, &frame);
        atDemoMoment(glance->model());
        return glance;
    });
}

// A paired phone that has not asked to hear of power losses: the warning reads in the
// cards' orange, in light and dark and after the desktop switches between them.
TEST(PowerHistoryGlance, ThePhoneWarningIsOrangeInLightAndDark) {
    PowerFolder folder;
    TestFolder remote;
    // Set before saveDevices, so that the test phone is written to a folder of its own and not
    // among the user's paired devices.
    RemoteIdentity::setFolderOverride(remote.path());
    const RemoteIdentity::Device phone{"iPhone", {std::string(32, 'p')}, Clock::now(), std::nullopt};
    RemoteIdentity::saveDevices({phone});
    RemotePushRegistration registration;
    registration.token = "00aa";
    registration.environment = "production";
    PushNotifier::registerDevice(registration, phone.id());
    ASSERT_EQ(PowerTexts::powerPushState(), false);

    // Returns null where no label carries the warning. It is called again after a change of
    // appearance instead of keeping the old pointer, since the glance may have made its labels
    // anew.
    const auto warning = [](const QWidget& glance) -> QLabel* {
        for (QLabel* label : glance.findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("iPhone не узнает"))) return label;
        return nullptr;
    };
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette look = dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette();
        // The palette has to be in place before the glance is built, so that the first check sees
        // the colour chosen at construction; the later setPalette on the glance checks the change
        // while it lives.
        QApplication::setPalette(look);
        PowerHistoryGlance glance(true);
        QLabel* label = warning(glance);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), Cards::resolve(Cards::CardColor::orange, look));
        // The other appearance arrives: the warning follows it in orange.
        const QPalette other = dark ? TavrinDesignTest::lightPalette() : TavrinDesignTest::darkPalette();
        glance.setPalette(other);
        QCoreApplication::processEvents();
        EXPECT_EQ(warning(glance)->palette().color(QPalette::WindowText), Cards::resolve(Cards::CardColor::orange, other));
    }
    QApplication::setPalette(before);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-glance-phone-off", 300, [](QWidget& frame) { return new PowerHistoryGlance(true, &frame); });
    RemoteIdentity::setFolderOverride(std::nullopt);
}

TEST(PowerHistoryGlance, ThePhoneNoticeHasItsSymbolInEitherState) {
    // The path may stand half a unit outside the 12 by 12 box, from -0.5 to 12.5 on both axes, and
    // has to be wider than 6.
    const QRectF box(0, 0, 12, 12);
    for (const char* name : {"iphone.radiowaves.left.and.right", "iphone.slash"}) {
        const QPainterPath drawn = Cards::cardSymbolPath(name, box);
        EXPECT_FALSE(drawn.isEmpty()) << name;
        EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn.boundingRect())) << name;
        EXPECT_GT(drawn.boundingRect().width(), box.width() / 2) << name << ": the waves reach past the phone";
    }
}

}  // namespace
}  // namespace powerHistoryGlanceTest
