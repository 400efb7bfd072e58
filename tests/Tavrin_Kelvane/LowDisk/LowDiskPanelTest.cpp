// The low-disk panel driven by the monitor's samples: each raising plays "Funk", logs
// `disk_low` and searches once; the quiet time, the critical level, dismissing and
// recovering; the owner's threshold read from the settings; the panel's content and its
// ways on; and a render: build/tests/renders/lowdisk-<light|dark>.png.

#include "LowDiskScene.hpp"
#include "../ViewRender.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskModel.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskTexts.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskView.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace lowDiskPanelTest {
namespace {

// A binary unit, 2 to the power of 30, which is also the unit behind the "GB" in the panel's log
// line.
constexpr std::int64_t GB = std::int64_t{1} << 30;

// Visibility is asked relative to `root`, so the texts can be read from a view that was never put
// on screen. A null root gives an empty list.
QStringList labels(const QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (!l->parentWidget()->isHidden() && l->isVisibleTo(root)) out << l->text();
    return out;
}

// The title must match in full. Gives null when no visible button has it.
QPushButton* button(const QWidget* root, const QString& title) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == title && b->isVisibleTo(root)) return b;
    return nullptr;
}

// The button once the panel shows it: content made while the panel is on screen shows
// when the loop comes round.
QPushButton* shownButton(const QWidget* root, const QString& title) {
    // The search is repeated while the loop runs, and the last result is kept; if the button never
    // appears the caller gets null and has to check for it.
    QPushButton* found = nullptr;
    pumpUntil([&] { return (found = button(root, title)) != nullptr; });
    return found;
}

TEST(LowDiskPanel, EachRaisingPlaysFunkLogsOnceAndSearchesOnce) {
    LowDiskScene scene;
    DiskUsage::Report report;
    report.recent = {{"/home/o/big.iso", "big.iso", 3 * GB}};
    scene.setReport(report);
    // 4.3 times 2 to the power of 30, rounded down to whole bytes, which the log line below shows
    // as "4.3 GB free".
    scene.setFree(4'617'089'843);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.shown());
    EXPECT_EQ(scene.sounds->played, std::vector<std::string>{"Funk"});
    std::vector<VantorStore::Action> lines = LowDiskScene::logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].actor, "vantor");
    EXPECT_EQ(lines[0].name, "Диск");
    EXPECT_EQ(lines[0].detail, "4.3 GB free");
    // The search's result reaches the panel's rows once the loop has shown them.
    const QString growth = QString::fromStdString(LowDiskTexts::growthText(3 * GB));
    EXPECT_TRUE(pumpUntil([&] { return labels(scene.lowDisk().panel()).contains(growth); }))
        << labels(scene.lowDisk().panel()).join(" | ").toStdString();
    EXPECT_TRUE(scene.lowDisk().model().scanned);
    EXPECT_EQ(scene.scans.load(), 1);

    // Critical already: falling further stays quiet up to six hours, the figures refresh.
    scene.setFree(2 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(scene.sounds->played.size(), 1u);
    // Staying quiet doesn't freeze the panel: the sound count is unchanged while the model already
    // holds the new 2 GB.
    EXPECT_EQ(scene.lowDisk().model().free, 2 * GB);
    // One second more than six hours (21'600 s), so the next pass raises the panel again with a
    // second sound and a second log line.
    scene.advance(21'601);
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(scene.sounds->played.size(), 2u);
    EXPECT_EQ(LowDiskScene::logged().size(), 2u);
    // Lets the second search finish before the free space changes again.
    ASSERT_TRUE(pumpUntil([&] { return scene.scans.load() == 2 && scene.lowDisk().model().scanned; }));

    // Recovered: hidden and forgotten; low again at once: raised at once.
    scene.setFree(17 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.shown());
    // Clearing the time of showing is what lets the 8 GB sample below raise the panel at once,
    // without waiting out the six hours.
    EXPECT_FALSE(scene.lowDisk().state().shownAt);
    scene.setFree(8 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(scene.shown());
    EXPECT_EQ(scene.sounds->played.size(), 3u);

    // A sample without volumes changes nothing.
    scene.setFree(-1);
    ASSERT_TRUE(scene.pass());
    // The pass still succeeds, but with no volume to judge the panel is neither hidden nor raised
    // again.
    EXPECT_TRUE(scene.shown());
    EXPECT_EQ(scene.sounds->played.size(), 3u);
}

TEST(LowDiskPanel, ADismissedPanelComesBackOnlyWhenItGetsCriticalOrSixHoursPass) {
    LowDiskScene scene;
    scene.setFree(8 * GB);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.shown());
    QPushButton* later = shownButton(scene.lowDisk().panel(), "Не сейчас");
    ASSERT_TRUE(later);
    later->click();
    ASSERT_TRUE(pumpUntil([&] { return !scene.shown(); }));

    // Two hours after dismissal and still above the critical level, so 7 GB is not enough to bring
    // the panel back.
    scene.advance(7200);
    scene.setFree(7 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.shown());
    EXPECT_EQ(scene.lowDisk().model().free, 8 * GB);  // a dismissed panel is not refreshed

    // 4.9 GB is critical where 8 GB was not. That step up brings the panel back before the six
    // hours are over, with a second sound.
    scene.setFree(static_cast<std::int64_t>(4.9 * static_cast<double>(GB)));
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(scene.shown());
    EXPECT_TRUE(scene.lowDisk().state().shownCritical);
    EXPECT_TRUE(scene.lowDisk().panel()->findChild<SymbolMark*>(QStringLiteral("driveRed")));
    EXPECT_EQ(scene.sounds->played.size(), 2u);

    // Looked up again instead of reusing the earlier pointer, since the panel's content may have
    // been made anew when it was raised.
    later = shownButton(scene.lowDisk().panel(), "Не сейчас");
    ASSERT_TRUE(later);
    later->click();
    ASSERT_TRUE(pumpUntil([&] { return !scene.shown(); }));
    // 600 s short of six hours. The panel was already critical when dismissed, so falling on to 3
    // GB is no new step and it stays hidden.
    scene.advance(21'000);
    scene.setFree(3 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.shown());
    EXPECT_EQ(scene.sounds->played.size(), 2u);
}

TEST(LowDiskPanel, TheOwnersThresholdComesFromTheSettingsAndAHugeOneDoesNotOverflow) {
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(defaults);
    // Set before the first pass, so 41 GB counts as enough and 39 GB as low.
    defaults->set("lowDiskGB", std::int64_t{40});
    LowDiskScene scene;
    scene.setFree(41 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.shown());
    scene.setFree(39 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(scene.shown());
    scene.setFree(42 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.shown());

    // The setting is changed while the scene lives and takes effect on its next pass. In bytes
    // this would be 2 to the power of 92; a 64-bit product would wrap to 0 and make 500 GB look
    // like plenty, whereas the panel has to be raised.
    defaults->set("lowDiskGB", std::int64_t{1} << 62);
    scene.setFree(500 * GB);
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(scene.shown());
    EXPECT_EQ(scene.sounds->played.size(), 2u);
}

// Fills a model as after a finished search and returns the same object. `announce()` comes last,
// so a view that is already attached rebuilds from the complete set of values.
LowDiskModel& filled(LowDiskModel& model) {
    model.free = 4 * GB;
    model.total = 494 * GB;
    // Negative because free space shrank: 21 GB less than seven days ago.
    model.change = DiskHistory::FreeChange{-21 * GB, Clock::now() - std::chrono::hours(24 * 7)};
    model.recent = {{"/home/owner/Library/Caches/com.example.build", "com.example.build", 9 * GB},
                    {"/home/owner/Downloads/ubuntu.iso", "ubuntu.iso", 6 * GB},
                    {"/home/owner/Projects/app/node_modules", "node_modules", 2 * GB}};
    model.safeBytes = 11 * GB;
    model.scanned = true;
    model.announce();
    return model;
}

TEST(LowDiskPanel, TheContentFollowsTheSearchAndOpensTheMainWindowsSections) {
    LowDiskModel model;
    std::vector<std::string> calls;
    LowDiskView view(
        model, [&] { calls.push_back("close"); },
        [&](MainSection s) { calls.push_back(s == MainSection::disk ? "disk" : s == MainSection::cleanup ? "cleanup" : "?"); },
        "/home/owner", AppLanguage::ru);
    // Filled after the view was built, so the texts checked below have to arrive through the
    // announcement and not through the constructor.
    filled(model);
    QStringList texts = labels(&view);
    EXPECT_TRUE(texts.contains(QString::fromStdString(LowDiskTexts::usageLine(494 * GB, 4 * GB))));
    EXPECT_TRUE(texts.contains("Что заняло место за последнюю неделю"));
    EXPECT_TRUE(texts.contains(QString::fromStdString(*LowDiskTexts::safeLine(11 * GB))));
    ASSERT_TRUE(button(&view, QString::fromStdString(LowDiskTexts::cleanButtonTitle(11 * GB))));

    // While a search runs, only its progress row shows under the title.
    model.scanning = true;
    model.announce();
    texts = labels(&view);
    EXPECT_TRUE(texts.contains("Ищу…"));
    EXPECT_FALSE(texts.contains(QString::fromStdString(LowDiskTexts::growthText(9 * GB))));

    // A finished search with nothing recent.
    model.scanning = false;
    model.recent.clear();
    // With a start time set, the heading speaks of growth since the last check instead of the last
    // week.
    model.recentSince = Clock::now();
    // Positive this time: free space grew by 5 GB, so the line about additionally used space must
    // be gone.
    model.change = DiskHistory::FreeChange{5 * GB, Clock::now()};
    model.announce();
    texts = labels(&view);
    EXPECT_TRUE(texts.contains("Что выросло с прошлой проверки"));
    EXPECT_TRUE(texts.filter("Крупных новых файлов не нашлось").size() == 1);
    EXPECT_TRUE(texts.filter("занято ещё").isEmpty());

    button(&view, "Место на диске…")->click();
    // One click makes two calls, closing the panel first and then opening the section, so the
    // count goes to 2 here and to 4 after the second button.
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
    button(&view, QString::fromStdString(LowDiskTexts::cleanButtonTitle(11 * GB)))->click();
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "disk", "close", "cleanup"}));
}

// The text colours of the panel's labels, by their texts.
std::map<QString, QRgb> textColours(const QWidget& root) {
    // Keyed by text, so of two labels with the same words the later one's colour is kept.
    std::map<QString, QRgb> out;
    for (const QLabel* l : root.findChildren<QLabel*>())
        if (!l->parentWidget()->isHidden() && l->isVisibleTo(&root)) out[l->text()] = l->palette().color(QPalette::WindowText).rgba();
    return out;
}

// The desktop switching between light and dark while the panel is up: its grey captions
// and coloured lines take the new appearance's colours, as a panel made in it has them.
TEST(LowDiskPanel, TheTextsTakeTheColoursOfTheAppearanceTheDesktopSwitchesTo) {
    LowDiskModel model;
    filled(model);
    // Gives the reference colours: a fresh view whose frame had the palette before the view was
    // made.
    const auto madeIn = [&](const QPalette& palette) {
        QWidget frame;
        frame.setPalette(palette);
        auto* view = new LowDiskView(model, {}, {}, "/home/owner", AppLanguage::ru, &frame);
        pumpQueued();
        return textColours(*view);
    };
    const QPalette light = TavrinDesignTest::lightPalette(), dark = TavrinDesignTest::darkPalette();
    const std::map<QString, QRgb> inLight = madeIn(light), inDark = madeIn(dark);
    // If both appearances gave the same colours, the comparison below would pass without any
    // recolouring.
    ASSERT_NE(inLight, inDark);
    QWidget frame;
    frame.setPalette(light);
    auto* view = new LowDiskView(model, {}, {}, "/home/owner", AppLanguage::ru, &frame);
    // The view starts in light, so dark comes first to force a real change; going back to light
    // then checks the other direction on the same view.
    for (const auto& [palette, expected] : {std::pair{&dark, &inDark}, std::pair{&light, &inLight}}) {
        frame.setPalette(*palette);
        EXPECT_TRUE(pumpUntil([&] { return textColours(*view) == *expected; }))
            << (palette == &dark ? "dark" : "light");
    }
}

TEST(LowDiskPanel, Renders) {
    LowDiskModel model;
    filled(model);
    // The callbacks are left empty, as nothing is clicked while the picture is made.
    renderView("lowdisk", LowDiskView::width, [&](QWidget& frame) {
        return new LowDiskView(model, {}, {}, "/home/owner", AppLanguage::ru, &frame);
    });
}

}  // namespace
}  // namespace lowDiskPanelTest
