// The fan views: the texts they are made of, how they follow the controller, and their
// renders (the control block, the preset choice, the settings pane).

#include "EventLoop.hpp"
#include "ViewRender.hpp"
#include "VantorCore/Fans/FanRig.hpp"

#include "Tavrin_Kelvane/Fans/FanBars.hpp"
#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"
#include "Tavrin_Kelvane/Fans/FanModePicker.hpp"
#include "Tavrin_Kelvane/Fans/FanStatus.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/Fans/FansPane.hpp"
#include "Tavrin_Kelvane/Fans/HelperGroup.hpp"
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fanViewsTest {
namespace {

using namespace fanRig;
using Kind = FanController::HelperState::Kind;

// A ready controller that knows two fans (and a cool processor unless told otherwise).
struct Scene : Rig {
    // The default 58 °C lies below the 80 °C at which the hot preset steps in, so a plain scene
    // counts as cool. Passing std::nullopt gives samples without any temperature.
    explicit Scene(std::optional<double> celsius = 58) {
        start();
        sample(twoFans(2410), celsius);
        sample(twoFans(2410), celsius);
    }
};

TEST(FanViews, NumbersReadAsTheOwnerExpects) {
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    // Speeds are rounded, not cut: 1234.5 becomes 1,235. A small negative reading such as -0.4
    // must come out as a plain 0, without a minus sign.
    EXPECT_EQ(formatRPM(1234.5), "1,235 об/мин");
    EXPECT_EQ(formatRPM(-0.4), "0 об/мин");
    // NaN must not reach the integer formatting; a dash takes the number's place and the unit
    // stays.
    EXPECT_EQ(formatRPM(std::nan("")), "— об/мин");
    // The temperature rounds as well, 71.5 to 72. The marks U+2066 and U+2069 isolate it as
    // left-to-right, so number and unit keep their order inside right-to-left text.
    EXPECT_EQ(formatCelsius(71.5), "\u206672 °C\u2069");
    // 1e300 is finite, so a check for NaN or infinity alone would let it through; a value too
    // large to show gives the same dash.
    EXPECT_EQ(formatCelsius(1e300), "\u2066— °C\u2069");
    // FanInfo takes id, speed, minimum, maximum, target and the manual flag. The bar is the
    // speed's share of the range: (3450 - 1200) / (5700 - 1200) = 0.5. Speeds below the minimum
    // are held at 0 and those above the maximum at 1, and a fan whose minimum equals its maximum
    // gives 0 instead of a division by zero. Range bounds drop their fraction, so 1199.9 reads
    // 1,199 although a speed would round up.
    const struct {
        FanInfo fan;
        double bar;
        const char* range;
    } fans[] = {
        {FanInfo(0, 3450, 1200, 5700, std::nullopt, false), 0.5, "\u20661,200–5,700\u2069 об/мин"},
        {FanInfo(1, 900, 1199.9, 5700, std::nullopt, false), 0, "\u20661,199–5,700\u2069 об/мин"},
        {FanInfo(2, 9000, 1200, 5700, std::nullopt, false), 1, "\u20661,200–5,700\u2069 об/мин"},
        {FanInfo(3, 2000, 2000, 2000, std::nullopt, false), 0, "\u20662,000–2,000\u2069 об/мин"},
    };
    for (const auto& c : fans) {
        EXPECT_EQ(FanTexts::barValue(c.fan), c.bar) << c.fan.id;
        EXPECT_EQ(FanTexts::rangeText(c.fan), c.range) << c.fan.id;
    }
    // Fan ids count from 0 and the names shown count from 1.
    EXPECT_EQ(FanTexts::fanName(fans[0].fan), "Вентилятор 1");
}

// Speeds and ranges group their digits as the current locale does; the unit stays the
// Russian key, and temperatures are never grouped.
TEST(FanViews, SpeedsGroupDigitsAsTheLocaleDoes) {
    // Russian groups with a no-break space (U+00A0), which a plain space in the expected text
    // would not match. The Hebrew locale uses the comma, as English does.
    const struct {
        const char* name;
        QLocale locale;
        const char* speed;
        const char* range;
    } locales[] = {
        {"en_US", TavrinDesignTest::english(), "1,450 об/мин", "\u20661,200–5,700\u2069 об/мин"},
        {"ru_RU", TavrinDesignTest::russian(), "1\u00a0450 об/мин", "\u20661\u00a0200–5\u00a0700\u2069 об/мин"},
        {"he_IL", TavrinDesignTest::hebrew(), "1,450 об/мин", "\u20661,200–5,700\u2069 об/мин"},
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.name);
        // This must be a named object: an unnamed temporary would be destroyed before the next
        // statement, and the checks below would run without the locale.
        TavrinDesignTest::DefaultLocale inLocale(l.locale);
        EXPECT_EQ(formatRPM(1450), l.speed);
        EXPECT_EQ(FanTexts::rangeText(FanInfo(0, 1450, 1200, 5700, std::nullopt, false)), l.range);
        // 1234 would show a separator in each of the three locales if temperatures were grouped.
        EXPECT_EQ(formatCelsius(1234), "\u20661234 °C\u2069");
        // The fan bar shows the speed in the same form.
        FanBars bars;
        bars.setFans({FanInfo(0, 1450, 1200, 5700, std::nullopt, false)});
        QStringList texts;
        // The search takes all descendant widgets and keeps those that cast to LineText, so it
        // does not depend on where the bar places its speed. If the text is missing, the failure
        // message lists what was found.
        for (const QWidget* w : bars.findChildren<QWidget*>())
            if (const auto* text = dynamic_cast<const QueueWidgets::LineText*>(w)) texts << text->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(l.speed))) << texts.join(" | ").toStdString();
    }
}

TEST(FanViews, TheStatusLineFollowsTheControllersPhases) {
    // Speeds are written with English grouping, whatever the machine's locale.
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    Scene scene;
    FanController& fans = *scene.fans;
    EXPECT_EQ(FanTexts::statusLine(fans), "Вентиляторами управляет система.");
    // The automatic and hot presets have no speed of their own while the system is in charge, so
    // there is no text at all rather than a dash.
    EXPECT_FALSE(FanTexts::speedText(fans, FanPreset::automatic));
    EXPECT_FALSE(FanTexts::speedText(fans, FanPreset::hot));
    fans.choose(FanPreset::max);
    // Nothing has confirmed the choice yet, so the line speaks of switching on. It changes to the
    // mode in force only after the next sample, which shows the fans manual at a target of 5,700.
    EXPECT_EQ(FanTexts::statusLine(fans), "Включаю «Максимум»…");
    scene.sample(twoFans(5700, true, 5700));
    EXPECT_EQ(FanTexts::statusLine(fans), "Вентиляторами управляет Kelvane: «Максимум», 5,700 об/мин.");

    // Two fans with different maxima: the larger speed.
    scene.sample({FanInfo(0, 5700, 1200, 5700, 5700.0, true), FanInfo(1, 6100, 1200, 6100, 6100.0, true)});
    EXPECT_EQ(FanTexts::speedText(fans, FanPreset::max), "6,100 об/мин");

    fans.choose(FanPreset::hot);  // cool: the system's, and "auto" is on its way
    EXPECT_EQ(FanTexts::statusLine(fans), "Возвращаю вентиляторы системе…");
    scene.sample(twoFans(), 58);
    EXPECT_EQ(FanTexts::statusLine(fans), "Управляет система. С \u206680 °C\u2069 Kelvane включит «Усиленный». Сейчас \u206658 °C\u2069.");
    // 80 °C itself already counts as hot. The first sample at 80 reaches the threshold, and the
    // second shows the fans held at 3,900, the boost speed: 1200 + 0.6 × (5700 - 1200). The line
    // then names the lower limit, 72 °C, which is 8 below the threshold.
    scene.sample(twoFans(), 80);
    scene.sample(twoFans(3900, true, 3900), 80);
    EXPECT_EQ(FanTexts::statusLine(fans), "Процессор нагрелся: Kelvane держит «Усиленный», пока он не остынет до \u206672 °C\u2069.");

    // Without a reading the line still gives the threshold but leaves out the sentence about the
    // current temperature.
    Scene noTemperature(std::nullopt);
    noTemperature.fans->choose(FanPreset::hot);
    noTemperature.sample(twoFans(), std::nullopt);
    EXPECT_EQ(FanTexts::statusLine(*noTemperature.fans), "Управляет система. С \u206680 °C\u2069 Kelvane включит «Усиленный».");

    // This controller is never started or sampled. The line goes straight to the mode in force,
    // since there is no fan to wait for, and ends without a speed.
    FanController none;  // no fans known: no speed
    none.choose(FanPreset::boost);
    EXPECT_EQ(FanTexts::statusLine(none), "Вентиляторами управляет Kelvane: «Усиленный».");
}

TEST(FanViews, TheBlockOffersTheChoiceOnlyWithAReadyHelper) {
    const struct {
        Kind kind;
        FanHelperService::Status status;
        const char* line;
    } states[] = {
        {Kind::needsApproval, FanHelperService::Status::requiresApproval,
         "Чтобы управлять вентиляторами, нужен помощник Kelvane. Он установлен, но выключен."},
        {Kind::notInstalled, FanHelperService::Status::notRegistered, "Чтобы управлять вентиляторами, нужен помощник Kelvane."},
    };
    for (const auto& s : states) {
        Rig rig;
        // The service's state is set before start(), so the controller meets it on its first look.
        rig.service->state = s.status;
        rig.start();
        FanControlBlock block(*rig.fans, true);
        EXPECT_FALSE(block.helperLine()->isHidden());
        EXPECT_TRUE(block.picker()->isHidden());
        EXPECT_FALSE(block.settingsLinkShown());
        EXPECT_EQ(block.helperLine()->text().toStdString(), s.line);
        // Once the helper is approved the block follows by itself.
        rig.service->state = FanHelperService::Status::enabled;
        // The checks follow this call without draining the loop, so the block has to be up to date
        // by the time the refresh returns. The same block object is used throughout; it is not
        // rebuilt.
        rig.fans->refreshHelperState(rig.loop.now);
        EXPECT_TRUE(block.helperLine()->isHidden());
        EXPECT_FALSE(block.picker()->isHidden());
        EXPECT_TRUE(block.settingsLinkShown());
    }
    Scene scene;
    // The second argument decides on the settings link. With false it stays hidden even though the
    // helper is ready, the condition that showed it above.
    FanControlBlock withoutLink(*scene.fans, false);
    EXPECT_FALSE(withoutLink.settingsLinkShown());
    scene.fans->choose(FanPreset::boost);
    EXPECT_TRUE(withoutLink.status()->spinning());
    // Refusals are keyed by fan id, and this one is in place before the preset is chosen that will
    // run into it. The helper's own words must reach the notice unchanged.
    scene.helper->refusals[1] = "target write failed for fan 1";
    scene.fans->choose(FanPreset::max);
    scene.loop.drain();
    EXPECT_EQ(withoutLink.status()->notice().toStdString(), "target write failed for fan 1");
}

TEST(FanViews, ThePickerShowsTheChosenPresetAndChoosesWhatIsPicked) {
    Scene scene;
    FanModePicker picker(*scene.fans);
    // The picker has to be shown, because Qt holds back resize events for a hidden widget and the
    // layout would not react to the widths set below. The attribute keeps a real window from
    // appearing.
    picker.setAttribute(Qt::WA_DontShowOnScreen);
    picker.show();
    picker.resize(picker.sizeHint());
    EXPECT_TRUE(picker.segmented());
    auto* buttons = picker.findChild<QButtonGroup*>();
    ASSERT_TRUE(buttons);
    // The ids in the button group stand for presets: 2 is the maximum and 3 the hot preset.
    // Clicking, unlike setting the checked state, takes the same path as a user's pick.
    buttons->button(2)->click();
    EXPECT_EQ(scene.fans->preset(), FanPreset::max);
    scene.loop.drain();
    // One pick for two known fans leaves two commands with the helper.
    EXPECT_EQ(scene.takeCommands().size(), 2u);
    // At 58 °C the hot preset leaves the fans to the system, so the preset chosen and the mode in
    // force differ here. The choice comes from outside the picker, which must follow it.
    scene.fans->choose(FanPreset::hot);
    EXPECT_TRUE(buttons->button(3)->isChecked());  // the chosen preset, not the one in force
    // 120 pixels are too few for the segments in one row, so the picker must give up its segmented
    // form on the resize itself.
    picker.resize(120, picker.height());
    EXPECT_FALSE(picker.segmented());
}

TEST(FanViews, ThePaneWritesEachSettingIntoTheController) {
    // Speeds are written with English grouping, whatever the machine's locale.
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    Scene scene;
    FansPane pane(*scene.fans);
    // The label works out what the percentage means for the known fans: 60 % of the way from 1,200
    // to 5,700 is 3,900.
    EXPECT_EQ(pane.boostLabel()->text().toStdString(), "\u206660 %\u2069 · около 3,900 об/мин");
    pane.boostSlider()->setValue(80);
    EXPECT_EQ(scene.fans->settings().boostPercent, 80);
    // Loading afresh from the defaults shows that the change was stored as well, not just held by
    // the controller.
    EXPECT_EQ(FanSettings::load(*scene.defaults()).boostPercent, 80);
    // The note follows the slider: the fans are given back 8 degrees below the threshold, so 60
    // gives 52. The scene's 58 °C is still under the new threshold.
    pane.hotSlider()->setValue(60);
    EXPECT_EQ(scene.fans->settings().hotCelsius, 60);
    EXPECT_EQ(pane.hotNote()->text().toStdString(),
              "По самому горячему датчику процессора. Вентиляторы вернутся к системе, когда он остынет до \u206652 °C\u2069. "
              "Сейчас \u206658 °C\u2069.");
    pane.hotPresetChoice()->button(1)->click();
    EXPECT_EQ(scene.fans->settings().hotPreset, FanPreset::max);
    // The ids follow the order of the segments: 0 is at once, 1 is 10 seconds and 2 is 30 seconds.
    pane.slowDownChoice()->button(2)->click();
    EXPECT_EQ(scene.fans->settings().slowDownSeconds, 30);
    // A click toggles, so the expectations rest on the defaults: restoring at launch starts on and
    // ends off, the switch for sleep starts off and ends on.
    pane.launchSwitch()->click();
    pane.sleepSwitch()->click();
    EXPECT_FALSE(scene.fans->settings().restoreAtLaunch);
    EXPECT_TRUE(scene.fans->settings().autoAfterSleep);

    // A stored slow-down that is none of the choices selects none of them.
    FanSettings odd = scene.fans->settings();
    // 12 matches none of 0, 10 and 30. The 30-second segment is still checked from the click
    // above, and an exclusive QButtonGroup does not let its checked button be unchecked directly,
    // so the pane has to clear it deliberately. Both the group's record and each button's own
    // state are checked, as the two could disagree.
    odd.slowDownSeconds = 12;
    scene.fans->setSettings(odd);
    EXPECT_FALSE(pane.slowDownChoice()->checkedButton());
    for (QAbstractButton* b : pane.slowDownChoice()->buttons()) EXPECT_FALSE(b->isChecked());
}

TEST(FanViews, ThePanesSegmentedChoicesSayWhatTheyChoose) {
    Scene scene;
    FansPane pane(*scene.fans);
    const struct {
        QButtonGroup* choice;
        QString label;
        QStringList segments;
    } choices[] = {
        {pane.hotPresetChoice(), QStringLiteral("Режим при нагреве"), {QStringLiteral("Усиленный"), QStringLiteral("Максимум")}},
        {pane.slowDownChoice(), QStringLiteral("Сбавлять обороты"),
         {QStringLiteral("Сразу"), QStringLiteral("За 10 с"), QStringLiteral("За 30 с")}},
    };
    for (const auto& c : choices) {
        QStringList read;
        for (QAbstractButton* button : c.choice->buttons()) {
            QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(button);
            // Both pointers are used right below, so the test stops here if either is null. The
            // parent stands for the whole choice and is what a screen reader announces as the
            // group.
            ASSERT_TRUE(segment && segment->parent());
            read << segment->text(QAccessible::Name);
            // A screen reader names the choice a segment belongs to, read on its own or as part of its group.
            EXPECT_EQ(segment->parent()->text(QAccessible::Name), c.label) << read.last().toStdString();
            EXPECT_EQ(segment->text(QAccessible::Description), c.label) << read.last().toStdString();
        }
        // Comparing the whole list also fixes the order of the segments and catches one too many.
        EXPECT_EQ(read, c.segments);
    }
    // The hot preset's label is heard, never seen.
    for (QLabel* label : pane.findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("Режим при нагреве"));
}

TEST(FanViews, WithoutAHelperThePaneExplainsAndStillShowsTheFans) {
    // Speeds are written with English grouping, whatever the machine's locale.
    TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    Rig rig;
    rig.service->state = FanHelperService::Status::notRegistered;
    rig.start();
    // Speeds come in although no helper is registered: reading the fans does not need it, only
    // setting them does.
    rig.sample(twoFans(2410), std::nullopt);
    FansPane pane(*rig.fans);
    EXPECT_FALSE(pane.waitingNote()->isHidden());
    EXPECT_TRUE(pane.picker()->isHidden());
    EXPECT_FALSE(pane.bars()->isHidden());
    EXPECT_EQ(pane.bars()->fans().size(), 2u);
    // The settings stay editable without a helper; only the choice of the mode is hidden.
    EXPECT_TRUE(pane.boostSlider()->isEnabled());
    // With the default threshold of 80 the lower limit is 72, and without a reading the sentence
    // about the current temperature is left out.
    EXPECT_EQ(pane.hotNote()->text().toStdString(),
              "По самому горячему датчику процессора. Вентиляторы вернутся к системе, когда он остынет до \u206672 °C\u2069.");
    EXPECT_EQ(pane.boostLabel()->text().toStdString(), "\u206660 %\u2069 · около 3,900 об/мин");
    // Once three samples in a row bring no fans, there is no range left to work out a speed from,
    // and the label falls back to the bare percentage.
    rig.sample({}, std::nullopt);
    rig.sample({}, std::nullopt);
    rig.sample({}, std::nullopt);
    EXPECT_EQ(pane.boostLabel()->text().toStdString(), "\u206660 %\u2069");
}

TEST(FanViews, TheHelperGroupOffersTheStepThatMovesTheHelperOn) {
    // Every state's symbol is a circle: its rim is drawn right to the box's edge. The
    // state without the helper is an empty ring; the others are filled discs with their
    // mark cut out at `cut` (the exclamation mark's bar, the check's corner, the cross).
    const struct {
        FanHelperService::Status status;
        bool unavailable;
        const char* label;
        const char* action;
        bool filled;
        QPointF cut;
    } states[] = {
        {FanHelperService::Status::notRegistered, false, "Выключен", "Включить…", false, {0.5, 0.5}},
        {FanHelperService::Status::requiresApproval, false,
         "Служба «Oskel Tavrin» установлена, но выключена: включите её паролем администратора", "Включить…", true,
         {0.5, 0.4}},
        {FanHelperService::Status::enabled, false, "Включён и отвечает", "Переустановить", true, {0.44, 0.67}},
        {FanHelperService::Status::enabled, true, "Не отвечает", "Переустановить", true, {0.42, 0.42}},
    };
    // A box of 100 by 100 turns the unit points into easy numbers. The symbol is tested as a
    // painter path, so no rendering or antialiasing affects the answers.
    const QRectF box(0, 0, 100, 100);
    const auto at = [&](QPointF unit) { return QPointF(unit.x() * box.width(), unit.y() * box.height()); };
    for (const auto& s : states) {
        Rig rig;
        rig.service->state = s.status;
        // The service reports the helper as enabled while the helper itself gives no status. The
        // group can say that it does not answer only after the loop has moved on, hence the
        // advance after start().
        if (s.unavailable) rig.helper->status.reset();
        rig.start();
        if (s.unavailable) rig.loop.advance(30);
        HelperGroup group(*rig.fans);
        EXPECT_EQ(group.stateText().toStdString(), s.label);
        EXPECT_EQ(group.action()->text().toStdString(), s.action);
        const QPainterPath symbol = TavrinDesign::symbolPath(group.symbol(), box);
        // The point (99, 50) lies 49 from the centre, just inside a circle of radius 50; a symbol
        // drawn with a margin would miss it.
        EXPECT_TRUE(symbol.contains(at({0.99, 0.5}))) << s.label << ": not a circle";
        // The point (20, 50) is 30 from the centre: inside a filled disc, but in the open middle
        // of the ring.
        EXPECT_EQ(symbol.contains(at({0.2, 0.5})), s.filled) << s.label;
        EXPECT_FALSE(symbol.contains(at(s.cut))) << s.label << ": its mark is not cut out";
        EXPECT_TRUE(group.checkButton()->isHidden());
        // The count is taken before the click and compared by difference, so an install made
        // earlier could not pass for this one.
        const int installs = rig.service->installs;
        group.action()->click();
        rig.loop.drain();
        EXPECT_EQ(rig.service->installs, installs + 1) << s.label;
    }
}

TEST(FanViews, TheHelperCheckShowsTheRawStatusBehindTheDebugFlag) {
    Scene scene;
    // The flag is set before the group is built; without it the check button stays hidden, as the
    // test above expects in each state.
    UserDefaults::open("com.plorva.TavrinVantor")->set("FanHelperDebug", true);
    HelperGroup group(*scene.fans);
    EXPECT_FALSE(group.checkButton()->isHidden());
    group.ping();
    // The answer arrives through the event loop, so the result is empty until the loop has been
    // pumped.
    ASSERT_TRUE(pumpUntil([&] { return group.pingResult().has_value(); }));
    EXPECT_EQ(group.pingResult()->toStdString(), R"({"fans":[],"ftst":null,"version":"1.8"})");
    // A machine with many fans answers at length: the answer takes three lines at most.
    std::string fans;
    // Builds six fan entries for the JSON array, with a comma before each entry except the first.
    for (int i = 0; i < 6; ++i)
        fans += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"manual":false,"max":5700,"min":1200,"rpm":2410,"target":0})";
    scene.helper->status = R"({"fans":[)" + fans + R"(],"ftst":null,"version":"1.8"})";
    group.ping();
    // Waiting for any result could be satisfied by the first answer, which has 39 characters. A
    // length over 100 can only belong to the six-fan answer.
    ASSERT_TRUE(pumpUntil([&] { return group.pingResult()->size() > 100; }));
    // The whole-number division drops padding smaller than a line, leaving the number of text
    // lines the label takes at 420 pixels.
    const int lines = group.pingLine()->heightForWidth(420) / QFontMetrics(group.pingLine()->font()).lineSpacing();
    EXPECT_EQ(lines, 3);
    scene.helper->reachable = false;
    // Being unreachable does not by itself end a connection that is already open, so it is
    // invalidated too, and the loop is drained before the next ping.
    scene.helper->invalidate();
    scene.loop.drain();
    group.ping();
    // Read without pumping: with no helper to wait for, the error has to be there when ping()
    // returns.
    EXPECT_EQ(group.pingResult()->toStdString(), "error: the helper does not answer at its socket");
}

TEST(FanViews, SegmentButtonsFollowTheirPaletteFromLightToDark) {
    QWidget frame;
    frame.setPalette(TavrinDesignTest::lightPalette());
    QPushButton* off = segmentButton(QStringLiteral("Авто"), &frame);
    QPushButton* on = segmentButton(QStringLiteral("Макс"), &frame);
    on->setChecked(true);
    // The buttons have no layout, so the second is moved past the first; otherwise both would sit
    // at the origin and overlap.
    on->move(off->sizeHint().width() + 4, 0);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    // The same two buttons go through both palettes, so a colour kept from the light one shows up
    // as a mismatch in the dark one.
    for (const QPalette& palette : {TavrinDesignTest::lightPalette(), TavrinDesignTest::darkPalette()}) {
        frame.setPalette(palette);
        // Inside the frame line, away from the text.
        EXPECT_EQ(TavrinDesignTest::picture(*off).pixelColor(1, 1), palette.color(QPalette::Window));
        // The checked segment is compared with the button's own palette, read after the frame's
        // change, so its painting has to keep up with that palette.
        EXPECT_EQ(TavrinDesignTest::picture(*on).pixelColor(1, 1), on->palette().color(QPalette::Highlight));
    }
}


TEST(FanViews, Renders) {
    Scene scene;
    scene.fans->choose(FanPreset::boost);
    // This sample shows the boost speed on the fans, so the renders show the mode in force and not
    // the switch still under way.
    scene.sample(twoFans(3900, true, 3900));
    renderView("fans", 320, [&](QWidget& frame) {
        auto* box = new QWidget(&frame);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bars = new FanBars(box);
        bars->setFans(scene.fans->lastFans());
        layout->addWidget(bars);
        layout->addWidget(new FanControlBlock(*scene.fans, true, box));
        return box;
    });
    // The same picker at two widths, because its form depends on the room it gets.
    renderView("fan-mode", 360, [&](QWidget& frame) { return new FanModePicker(*scene.fans, &frame); });
    renderView("fan-mode-narrow", 160, [&](QWidget& frame) { return new FanModePicker(*scene.fans, &frame); });
    // A second rig is needed because the scene's helper is ready, and its block would show the
    // choice instead of the line about the helper.
    Rig waiting;
    waiting.service->state = FanHelperService::Status::requiresApproval;
    waiting.start();
    renderView("fans-helper-needed", 320, [&](QWidget& frame) { return new FanControlBlock(*waiting.fans, true, &frame); });
    renderView("settings-fans", 460, [&](QWidget& frame) { return new FansPane(*scene.fans, &frame); });
}

}  // namespace
}  // namespace fanViewsTest
