// The queue options: what fresh settings show, ticking and unticking a numeric row, a
// value set elsewhere, a value no picker item matches, wrapping labels, and renders on
// each appearance: build/tests/renders/queue-options-<light|dark>.png.

#include "TavrinDesign/Appearances.hpp"
#include "EventLoop.hpp"
#include "ViewRender.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"
#include "Tavrin_Kelvane/Options/QueueGuardOptions.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace queueGuardOptionsTest {
namespace {

// These are both the visible wording and the accessible names the tests find controls by, so a
// changed label must be changed here too. A row's check box and its picker carry the same name and
// are told apart by type. The name slots compiles only with Qt's keyword macros turned off, which
// also rules out the plain emit; hence Q_EMIT below.
constexpr const char* slots = "Тяжёлых задач одновременно не больше";
constexpr const char* afterJob = "Выключать симуляторы задачи после неё";
constexpr const char* idle = "Выключать брошенные симуляторы ИИ через 15 мин";
constexpr const char* silent = "Предупреждать, если задача ИИ молчит";
constexpr const char* stopSilent = "Останавливать молчащую задачу, если её ждут";
constexpr const char* limit = "Ограничить время ridero RE";
constexpr const char* simulatorJobs = "Не больше задач с симулятором одновременно";

// Opens the suite again at each call, so checks go through the settings store and not through the
// state of the widget. The suite has to open, as the result is used at once.
UserDefaults shared() { return *UserDefaults::open(QueueGuardSettings::suite); }

// Searches the whole widget tree for a control of the given type and returns the first match, or
// null when the row has none. The pointer belongs to the view and must not outlive it.
template <class Control>
Control* named(const QWidget& view, const char* name) {
    for (Control* control : view.findChildren<Control*>())
        if (control->accessibleName() == QString::fromUtf8(name)) return control;
    return nullptr;
}

QStringList texts(const QComboBox* picker) {
    QStringList out;
    for (const OptionPicker::Item& item : OptionPicker::items(picker)) out << item.text;
    return out;
}

TEST(QueueGuardOptions, DurationsReadInHoursWhenWhole) {
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{30, "30 мин"}, {60, "1 ч"}, {120, "2 ч"}, {90, "90 мин"}, {45, "45 мин"}};
    for (const auto& c : cases) EXPECT_EQ(OptionTexts::minutesText(c.minutes), QString::fromUtf8(c.text)) << c.minutes;
    const int limits[] = {30, 60, 120, 240};
    // A stored value missing from the choices is inserted in order, one already there is not
    // repeated, and 0, which stands for no limit, adds nothing.
    EXPECT_EQ(OptionTexts::durationItems(limits, 45), (std::vector<int>{30, 45, 60, 120, 240}));
    EXPECT_EQ(OptionTexts::durationItems(limits, 120), (std::vector<int>{30, 60, 120, 240}));
    EXPECT_EQ(OptionTexts::durationItems(limits, 0), (std::vector<int>{30, 60, 120, 240}));
}

TEST(QueueGuardOptions, FreshSettingsShowTheDefaults) {
    QueueGuardOptions options;
    const struct {
        const char* row;
        bool ticked;
        bool picker;
        const char* selected;
    } cases[] = {
        {afterJob, true, false, ""},
        {idle, true, false, ""},
        {silent, true, true, "10 мин"},
        {stopSilent, true, true, "30 мин"},
        {limit, false, false, ""},
        {simulatorJobs, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QCheckBox* box = named<QCheckBox>(options, c.row);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isChecked(), c.ticked);
        QComboBox* picker = named<QComboBox>(options, c.row);
        // A row without a picker and a row whose picker is hidden count alike. The test asks
        // isHidden because the view is never shown, and isVisible would be false for every child.
        EXPECT_EQ(picker && !picker->isHidden(), c.picker);
        if (c.picker) {
            EXPECT_EQ(picker->currentText(), QString::fromUtf8(c.selected));
        }
    }
    QComboBox* slotsPicker = named<QComboBox>(options, slots);
    ASSERT_TRUE(slotsPicker);
    EXPECT_EQ(texts(slotsPicker), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(slotsPicker->currentText(), QStringLiteral("2"));
    EXPECT_FALSE(shared().object(QueueGuardSettings::limitKey));  // showing writes nothing
}

TEST(QueueGuardOptions, TickingTheTimeLimitStoresTwoHoursForTheTool) {
    QueueGuardOptions options;
    named<QCheckBox>(options, limit)->click();
    UserDefaults defaults = shared();
    EXPECT_EQ(defaults.integer(QueueGuardSettings::limitKey), 120);
    EXPECT_EQ(QueueGuardSettings::load(&defaults).limitMinutes, 120);
    QComboBox* picker = named<QComboBox>(options, limit);
    EXPECT_FALSE(picker->isHidden());
    EXPECT_EQ(texts(picker), (QStringList{"30 мин", "1 ч", "2 ч", "4 ч"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("2 ч"));

    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so the test sends it directly. Index 3 is 4 ч, stored as 240 minutes.
    Q_EMIT picker->activated(3);
    EXPECT_EQ(shared().integer(QueueGuardSettings::limitKey), 240);

    // Unticking stores 0 and does not remove the key; the loader reads that as no limit.
    named<QCheckBox>(options, limit)->click();
    EXPECT_EQ(shared().integer(QueueGuardSettings::limitKey), 0);
    EXPECT_EQ(QueueGuardSettings::loadShared().limitMinutes, 0);
    EXPECT_TRUE(picker->isHidden());

    // A click on the wrapping label ticks its box as well: the cap of simulator jobs.
    CheckRow* row = nullptr;
    // The label has no accessible name to search by, so the row is found through its box.
    for (CheckRow* r : options.findChildren<CheckRow*>())
        if (r->box()->accessibleName() == QString::fromUtf8(simulatorJobs)) row = r;
    ASSERT_TRUE(row);
    // A click is a press followed by a release at the same point, delivered straight to the label
    // so that no window has to be shown. The release reports no buttons still held, as Qt does
    // after a real click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row->label(), &press);
    QCoreApplication::sendEvent(row->label(), &release);
    EXPECT_EQ(shared().integer(QueueGuardSettings::simulatorJobsKey), 2);
    EXPECT_EQ(texts(named<QComboBox>(options, simulatorJobs)), (QStringList{"1", "2", "3"}));

    named<QCheckBox>(options, afterJob)->click();
    // The box was ticked by default, so the click must leave an explicit false behind; an unset
    // key would read as ticked again.
    EXPECT_EQ(shared().flag(QueueGuardSettings::afterJobKey), false);
    EXPECT_FALSE(QueueGuardSettings::loadShared().shutDownAfterJob);
}

TEST(QueueGuardOptions, AValueSetElsewhereIsAnItemOfItsOwnUntilAnotherIsChosen) {
    UserDefaults defaults = shared();
    // Both values are written before the view is built, because it is the building that reads them
    // here.
    defaults.set(QueueGuardSettings::silentKey, std::int64_t{45});
    defaults.set(QueueGuardSettings::slotsKey, std::int64_t{7});
    QueueGuardOptions options;
    QComboBox* picker = named<QComboBox>(options, silent);
    EXPECT_EQ(texts(picker), (QStringList{"5 мин", "10 мин", "20 мин", "30 мин", "45 мин"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("45 мин"));
    // Index 2 is 20 мин. The same picker is refilled in place and drops the 45 that was there only
    // because it was stored, so the pointer taken earlier stays good.
    Q_EMIT picker->activated(2);
    EXPECT_EQ(shared().integer(QueueGuardSettings::silentKey), 20);
    EXPECT_EQ(texts(picker), (QStringList{"5 мин", "10 мин", "20 мин", "30 мин"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("20 мин"));

    // Seven slots match no item: nothing is selected and the stored value stays.
    QComboBox* slotsPicker = named<QComboBox>(options, slots);
    // Unlike the durations, the slot count gets no extra item for an unknown value, and an empty
    // selection must not be written back over the 7.
    EXPECT_EQ(slotsPicker->currentIndex(), -1);
    EXPECT_EQ(shared().integer(QueueGuardSettings::slotsKey), 7);
}

// A settings document that cannot be written: the option says so on standard error and
// shows the stored value again.
TEST(QueueGuardOptions, AFailedWriteLeavesTheStoredValueShown) {
    // The view is built while settings still work, so only the writes fail. One row starts
    // unticked and the other ticked, which checks that a failed write is undone in both
    // directions.
    QueueGuardOptions options;
    ::setenv("XDG_CONFIG_HOME", "/dev/null/settings", 1);  // not a folder
    testing::internal::CaptureStderr();
    named<QCheckBox>(options, limit)->click();
    named<QCheckBox>(options, afterJob)->click();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("queueLimitMinutes not saved"), std::string::npos) << said;
    EXPECT_NE(said.find("queueShutDownSimulators not saved"), std::string::npos) << said;
    EXPECT_FALSE(named<QCheckBox>(options, limit)->isChecked());
    EXPECT_TRUE(named<QComboBox>(options, limit)->isHidden());
    EXPECT_TRUE(named<QCheckBox>(options, afterJob)->isChecked());
}

TEST(QueueGuardOptions, LabelsWrapInANarrowRoom) {
    QueueGuardOptions options;
    options.setFixedWidth(200);
    options.show();
    // Row positions and label sizes mean nothing until the pending layout events have run.
    pumpQueued();  // laid out at the width it was given
    for (CheckRow* row : options.findChildren<CheckRow*>()) {
        SCOPED_TRACE(row->label()->text().toStdString());
        EXPECT_LE(row->mapTo(&options, QPoint(row->width(), 0)).x(), 200);
        // Short labels may stay on one line, so only those that want more width than they got are
        // checked. More than one and a half line heights, over 24 for a line of 16, can only be a
        // wrapped label.
        if (row->label()->sizeHint().width() > row->label()->width()) {
            EXPECT_GT(row->label()->height(), row->label()->fontMetrics().height() * 3 / 2);
        }
    }
    options.hide();
}

TEST(QueueGuardOptions, RendersOnEachAppearance) {
    // A stored limit puts a ticked row with its picker into the picture; fresh settings would
    // leave that row unticked.
    shared().set(QueueGuardSettings::limitKey, std::int64_t{120});
    renderView("queue-options", 420, [](QWidget& frame) { return new QueueGuardOptions(&frame); });
}

}  // namespace
}  // namespace queueGuardOptionsTest
