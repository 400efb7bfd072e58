/*
 * Checks how a snapshot, the histories and the bar settings become the content of the menu bar
 * item: a symbol, a title with an icon, or one composed image. Expected images are built by
 * menuBarImage from a list of parts, so the parameterized cases pin down which parts are chosen
 * and in what order, not how they are drawn. The last test paints whole labels on a light and a
 * dark panel and saves them for viewing.
 */
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "LabelSamples.hpp"

#include "TavrinDesign/Appearances.hpp"

#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/StatusLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/TemplateImage.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace statusLabelTest {
namespace {

using namespace labelSamples;

constexpr auto together = BarLayout::together;
constexpr auto separate = BarLayout::separate;
constexpr auto numbers = NetworkStyle::numbers;
constexpr auto bars = NetworkStyle::bars;

// The chart values expected from history(20): fourteen steps from 0.05 × 7 = 0.35 up to 0.05 × 20
// = 1.0.
std::vector<double> cpuOfLastFourteen() {
    std::vector<double> values;
    for (int i = 7; i <= 20; ++i) values.push_back(0.05 * i);
    return values;
}

// History and traffic are fixed here, so a difference between two labels can only come from the
// snapshot or the settings.
BarLabel labelOf(const VantorSnapshot& snapshot, const BarSettings& settings) {
    return statusLabel(snapshot, history(20), traffic(3, 10, 20), settings);
}

TEST(StatusLabel, BeforeTheFirstSnapshotOnlyTheEmptyGauge) {
    // Metrics, bars and charts are all asked for, yet without a snapshot the settings must have no
    // effect.
    const BarLabel label = statusLabel(std::nullopt, history(20), traffic(3, 10, 20), {"cpu,memory", together, bars, true});
    EXPECT_EQ(std::get<SymbolContent>(label.content), SymbolContent{"gauge.with.dots.needle.0percent"});
    EXPECT_EQ(label.tooltip, "");
}

// The cpu number alone is a title after the gauge, also when the other chosen metrics
// have no value.
TEST(StatusLabel, TheCpuNumberAloneIsATitleAfterTheGauge) {
    const struct {
        const char* metrics;
        LoadLevel level;
        bool sensors;
        const char* icon;
    } cases[] = {
        {"cpu", LoadLevel::ok, true, "gauge.with.dots.needle.33percent"},
        {"cpu", LoadLevel::critical, true, "exclamationmark.triangle.fill"},
        {"temperature,cpu,power,network", LoadLevel::busy, false, "gauge.with.dots.needle.50percent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metrics);
        VantorSnapshot snapshot = calmSnapshot();
        snapshot.assessment.level = c.level;
        // Without sensors, temperature, power and network have nothing to show, so the third case
        // comes down to the cpu title.
        if (!c.sensors) snapshot.sensors.reset();
        const BarLabel label = labelOf(snapshot, {c.metrics, together, numbers, false});
        EXPECT_EQ(std::get<TitleContent>(label.content), (TitleContent{"43%", c.icon}));
        EXPECT_EQ(label.tooltip, Compact::line(snapshot));
    }
    EXPECT_TRUE(std::holds_alternative<TitleContent>(labelOf(calmSnapshot(), {}).content));  // the default settings
}

// Settings and level go in; parts is what the label is expected to show after the gauge, and an
// empty list means the gauge alone.
struct Case {
    const char* name;
    BarSettings settings;
    LoadLevel level;
    std::vector<BarPart> parts;
};

// Lets a failing case be printed by its name.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class StatusLabelImages : public ::testing::TestWithParam<Case> {};

// Anything else is one image: the gauge of the level, then the parts in the metrics' order.
TEST_P(StatusLabelImages, GaugeThenTheParts) {
    const Case& c = GetParam();
    VantorSnapshot snapshot = calmSnapshot();
    snapshot.assessment.level = c.level;
    const BarLabel label = labelOf(snapshot, c.settings);
    // Must stop the test here, since std::get on another alternative would throw.
    ASSERT_TRUE(std::holds_alternative<QImage>(label.content));
    const QImage& image = std::get<QImage>(label.content);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image, menuBarImage(c.level, c.parts));
    EXPECT_EQ(label.tooltip, Compact::line(snapshot));
}

// The first case lists memory before cpu and still expects cpu first: the order is fixed by the
// metrics, not by the setting. A lone cpu becomes an image once charts are on, where its number
// would have been a title. The separate layout drops every part whatever metrics are chosen. In
// the last case neither word matches, one for its capital letter and the other for the space
// before it. The names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, StatusLabelImages,
    ::testing::Values(
        Case{"cpuAndMemory", {"memory,cpu", together, numbers, false}, LoadLevel::ok,
             {TextPart{std::nullopt, "43%"}, TextPart{"memorychip", "8.0/16 ГБ"}}},
        Case{"memoryAlone", {"memory", together, numbers, false}, LoadLevel::busy,
             {TextPart{"memorychip", "8.0/16 ГБ"}}},
        Case{"cpuChart", {"cpu", together, numbers, true}, LoadLevel::ok, {ChartPart{"cpu", cpuOfLastFourteen()}}},
        Case{"criticalWithTraffic", {"network,cpu", together, bars, false}, LoadLevel::critical,
             {TextPart{std::nullopt, "43%"},
              TrafficPart{5 * 1024, 300 * 1024, std::vector<TrafficHistory::Sample>(3, {10, 20}), true}}},
        Case{"separateLayoutShowsTheGaugeAlone", {"cpu,memory,network", separate, numbers, true}, LoadLevel::overloaded,
             {}},
        Case{"nothingChosen", {"", together, numbers, false}, LoadLevel::ok, {}},
        Case{"unknownWordsOnly", {"Cpu, memory", together, numbers, false}, LoadLevel::ok, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The main item with a gauge, a chart, a text and traffic in both styles, on the panel of
// each appearance: build/tests/renders/statuslabel-<light|dark>.png.
TEST(StatusLabel, RendersOnALightAndADarkPanel) {
    VantorSnapshot snapshot = calmSnapshot();
    std::vector<QImage> rows;
    snapshot.assessment.level = LoadLevel::ok;
    rows.push_back(std::get<QImage>(labelOf(snapshot, {"cpu,temperature,network", together, numbers, true}).content));
    snapshot.assessment.level = LoadLevel::busy;
    TrafficHistory rising;
    // The two rates run against each other, the first from 20000 up to 180000 and the second from
    // 81000 down to 9000, so both directions are easy to tell apart in the picture.
    for (int i = 1; i <= 9; ++i) rising.samples.push_back({i * 20000.0, (10 - i) * 9000.0});
    rows.push_back(std::get<QImage>(
        statusLabel(snapshot, history(9), rising, {"cpu,memory,network,health", together, bars, false}).content));
    snapshot.assessment.level = LoadLevel::critical;
    rows.push_back(std::get<QImage>(labelOf(snapshot, {"cpu,memory,disk,power", together, numbers, true}).content));

    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int margin = 8;  // points around and between the rows
    int width = 0;
    // Widths are taken in points, not pixels, because the panel is laid out in points.
    for (const QImage& row : rows) width = std::max(width, static_cast<int>(row.deviceIndependentSize().width()));
    // Each row takes 20 points and a margin, with one more margin at the top: three rows give 3 ×
    // 28 + 8 = 92.
    const QSize size(width + 2 * margin, static_cast<int>(rows.size()) * (20 + margin) + margin);
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette();
        QImage panel(size * 2, QImage::Format_ARGB32);
        // Twice the pixels at a ratio of 2 keep the painter's coordinates in points; the ratio has
        // to be set before the painter opens.
        panel.setDevicePixelRatio(2);
        panel.fill(palette.color(QPalette::Window));
        QPainter painter(&panel);
        int y = margin;
        for (const QImage& row : rows) {
            // The same row images serve both panels, as the colour is applied only when they are
            // drawn.
            painter.drawImage(QPointF(margin, y), templateImage(row, TavrinDesign::primaryForeground(palette)));
            y += 20 + margin;
        }
        painter.end();
        // The marks take the panel's text colour: near white on the dark panel, near black
        // on the light one.
        const int ink = TavrinDesign::primaryForeground(palette).lightness();
        if (dark) EXPECT_GT(ink, 220);
        else EXPECT_LT(ink, 40);
        const QString file = folder + (dark ? "/statuslabel-dark.png" : "/statuslabel-light.png");
        EXPECT_TRUE(panel.save(file)) << file.toStdString();
    }
}

}  // namespace
}  // namespace statusLabelTest
