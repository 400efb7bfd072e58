// The desktop's reduced motion and text size as the application takes them at start,
// told by a settings portal of the test's own on a private bus: with GNOME's animations
// off a gauge's value no longer travels, and with its text scaling at 1.25 the texts of
// the design system and of the windows grow by a quarter.

#include "FakeSettingsPortal.hpp"
#include "EventLoop.hpp"

#include "Platform/DesktopPreferences.hpp"
#include "TavrinDesign/Dial.hpp"
#include "TavrinDesign/DesktopLook.hpp"
#include "TavrinDesign/Reading.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace desktopLookAppTest {
namespace {

using fakeSettingsPortal::FakeSettingsPortal;
using fakeSettingsPortal::Value;

struct KeptLook {
    QFont font = QApplication::font();
    bool reduce = TavrinDesign::desktopReducesMotion();
    ~KeptLook() {
        QApplication::setFont(font);
        TavrinDesign::setDesktopReducesMotion(reduce);
    }
};

std::unique_ptr<TavrinDesign::TavrinDial> dial(double value) {
    return std::make_unique<TavrinDesign::TavrinDial>(
        "CPU", TavrinDesign::TavrinMeasure(value, {0, 100}, QString("%")),
        TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane), false,
        [] { return new QLabel("23 %"); });
}

}  // namespace

TEST(DesktopLook, ThePortalsAnimationsAndTextScalingReachTheViews) {
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    FakeSettingsPortal portal(bus.address, {{{"org.gnome.desktop.interface", "enable-animations"}, Value::of(false)},
                                            {{"org.gnome.desktop.interface", "text-scaling-factor"}, Value::of(1.25)}});
    ASSERT_TRUE(portal.ready());
    KeptLook kept;
    const TavrinDesign::TavrinReading standard(std::nullopt, "42", QStringLiteral("%"), TavrinDesign::TavrinTokens::Reading::l);
    const double standardPoints = standard.metrics().numberPoints;
    const double standardLabel = QLabel("Обзор").font().pointSizeF();

    DesktopPreferences::Sources sources;
    sources.busAddress = bus.address;
    sources.seconds = 10;
    const DesktopPreferences::Preferences asked = DesktopPreferences::read(sources);
    TavrinDesign::followDesktop(*qApp, {asked.reduceMotion, asked.textScale});

    const TavrinDesign::TavrinReading grown(std::nullopt, "42", QStringLiteral("%"), TavrinDesign::TavrinTokens::Reading::l);
    EXPECT_DOUBLE_EQ(grown.metrics().numberPoints, standardPoints * 1.25);
    EXPECT_DOUBLE_EQ(QLabel("Обзор").font().pointSizeF(), standardLabel * 1.25);

    // A new value replaces the dial's picture at once: no frame shows it on the way.
    auto gauge = dial(10);
    gauge->setMeasure(TavrinDesign::TavrinMeasure(90, {0, 100}, QString("%")));
    const TavrinDesign::ValueMotionFrame frame = gauge->motion().frame();
    EXPECT_DOUBLE_EQ(frame.incoming.fraction, 0.9);
    ASSERT_TRUE(frame.outgoing);
    EXPECT_DOUBLE_EQ(frame.outgoing->fraction, 0.1);
}

}  // namespace desktopLookAppTest
