// The overload guard's line: its rows for the guard's state, what a press on "Продолжить"
// hands over, a long name cut at its tail, and renders on each appearance:
// build/tests/renders/guard-line-<light|dark>.png.

#include "TavrinDesign/Appearances.hpp"
#include "EventLoop.hpp"
#include "ViewRender.hpp"

#include "Tavrin_Kelvane/Guard/GuardLine.hpp"
#include "Tavrin_Kelvane/Guard/GuardLineRows.hpp"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace guardLineTest {
namespace {

// The 64-bit type carries into the products below: 3 * 1024 * MiB is 3221225472, more than a
// signed 32-bit int holds.
constexpr std::uint64_t MiB = 1048576;

// The second pid is simply root + 1; the expected rows depend on root, name and bytes alone.
OverloadGuard::Paused tree(std::int32_t root, const std::string& name, std::uint64_t bytes) {
    OverloadGuard::Paused paused;
    paused.root = root;
    paused.name = name;
    paused.pids = {root, root + 1};
    paused.bytes = bytes;
    return paused;
}

// The accessible names of the line's rows, top to bottom.
QStringList rowNames(const GuardLine& line) {
    QStringList names;
    // Children come in the order they were added, not by position, so the list matches the screen
    // only while the line adds its rows from top to bottom.
    for (QWidget* row : line.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!row->isHidden() && !row->accessibleName().isEmpty()) names << row->accessibleName();
    return names;
}

// Gives null when no visible row has this exact name or the row holds no button, so callers assert
// the result before using it.
QPushButton* resumeButton(const GuardLine& line, const QString& rowName) {
    for (QWidget* row : line.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!row->isHidden() && row->accessibleName() == rowName) return row->findChild<QPushButton*>();
    return nullptr;
}

TEST(GuardLine, RowsFollowTheGuardsState) {
    OverloadGuard slowingNothing;
    slowingNothing.slowing = true;
    OverloadGuard slowingTwo = slowingNothing;
    slowingTwo.demoted = {40, 41};
    OverloadGuard demotedNotSlowing;
    demotedNotSlowing.demoted = {40};
    OverloadGuard twoPaused;
    // Root 300 comes first although 200 has the lower number, the larger size and the earlier
    // name, so sorting by any of these would fail the test. The sizes give 1536 / 1024 = 1.5 and
    // 3072 / 1024 = 3.0.
    twoPaused.paused = {tree(300, "xcodebuild", 1536 * MiB), tree(200, "Simulator", 3 * 1024 * MiB)};
    OverloadGuard both = twoPaused;
    both.slowing = true;
    both.demoted = {40, 41, 42};

    const struct {
        const char* name;
        OverloadGuard state;
        char separator;
        GuardLineRows rows;
    } cases[] = {
        {"slowing with nothing demoted shows no line", slowingNothing, '.', {}},
        {"demoted while not slowing shows no line", demotedNotSlowing, '.', {}},
        {"slowing two", slowingTwo, '.', {"Ridero RE приторможены: 2", {}}},
        {"two paused in their order, the locale's separator",
         twoPaused,
         ',',
         {std::nullopt, {{300, "На паузе: xcodebuild · 1,5 ГБ"}, {200, "На паузе: Simulator · 3,0 ГБ"}}}},
        {"slowed above paused", both, '.', {"Ridero RE приторможены: 3", {{300, "На паузе: xcodebuild · 1.5 ГБ"}, {200, "На паузе: Simulator · 3.0 ГБ"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guardLineRows(c.state, c.separator), c.rows);
    }
    // The host shows the line while the guard acts, also when it has no row to show.
    EXPECT_TRUE(slowingNothing.isActing());
    // Paused trees count as acting even with slowing off, while demoted processes alone do not.
    EXPECT_TRUE(twoPaused.isActing());
    EXPECT_FALSE(demotedNotSlowing.isActing());
}

TEST(GuardLine, EachPausedRowHandsItsRootToResume) {
    // The line is handed no separator, so the commas expected below come from the default locale,
    // which must be set before the line builds its rows.
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    OverloadGuard state;
    state.slowing = true;
    state.demoted = {40};
    state.paused = {tree(300, "xcodebuild", 1536 * MiB), tree(200, "Simulator", 3 * 1024 * MiB)};
    // Declared before the line because the callback holds a reference to it.
    std::vector<std::int32_t> resumed;
    GuardLine line(state, [&](std::int32_t root) { resumed.push_back(root); });
    line.resize(360, 100);
    line.show();
    EXPECT_EQ(rowNames(line), (QStringList{"Ridero RE приторможены: 1", "На паузе: xcodebuild · 1,5 ГБ",
                                           "На паузе: Simulator · 3,0 ГБ"}));
    // The second row is pressed, so a line that handed over the first root for each button would
    // give 300 and fail.
    QPushButton* second = resumeButton(line, "На паузе: Simulator · 3,0 ГБ");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Продолжить"));
    EXPECT_EQ(second->toolTip(), QStringLiteral("Продолжить сейчас; Kelvane не тронет эту задачу 10 минут"));
    second->click();
    EXPECT_EQ(resumed, std::vector<std::int32_t>{200});

    // The host hands the state without that tree: its row goes, the other stays.
    state.paused.pop_back();
    // The callback above only records the root, so the row goes because of the new state and not
    // because of the press. Queued events run before the rows are read again.
    line.setState(state);
    pumpQueued();
    EXPECT_EQ(rowNames(line), (QStringList{"Ridero RE приторможены: 1", "На паузе: xcodebuild · 1,5 ГБ"}));
    line.hide();
}

TEST(GuardLine, ALongNameIsCutAtItsTailAndTheButtonStaysWhole) {
    OverloadGuard state;
    // The name is 205 characters long, far wider than the 360 pixels set below.
    state.paused = {tree(300, std::string(200, 'x') + "-tail", 1536 * MiB)};
    GuardLine line(state, {});
    // A fixed width keeps the long name from widening the line, so the row has to find the room
    // inside itself.
    line.setFixedWidth(360);
    line.show();
    pumpQueued();
    // The row is looked up by its full text, so the cut may affect only what is drawn and not the
    // accessible name. The '.' has to match the separator of the default locale, which this test
    // leaves as it is.
    const QString name = QString::fromStdString(guardLineRows(state, '.').paused[0].text);
    QPushButton* button = resumeButton(line, name);
    ASSERT_TRUE(button);
    // One line high, the button inside the line at its full width.
    EXPECT_LE(line.height(), button->height() + 8);
    // A button at its size hint has given up no width, so the text took the whole shortage.
    EXPECT_EQ(button->width(), button->sizeHint().width());
    EXPECT_LE(button->mapTo(&line, QPoint(button->width(), 0)).x(), line.width());
    line.hide();
}

TEST(GuardLine, RendersOnEachAppearance) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    OverloadGuard state;
    state.slowing = true;
    state.demoted = {40, 41};
    // One name that fits and one that does not, to show both kinds of row in the same picture.
    state.paused = {tree(300, "xcodebuild", 1536 * MiB),
                    tree(200, "swift-frontend-with-a-very-long-name-that-does-not-fit", 3 * 1024 * MiB)};
    renderView("guard-line", 360, [&](QWidget& frame) { return new GuardLine(state, {}, &frame); });
}

}  // namespace
}  // namespace guardLineTest
