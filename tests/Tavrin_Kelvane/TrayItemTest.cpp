// The menu-bar item in the room a tray gives it: the whole label where it fits, else the
// level's symbol with a figure at the smallest text, or the symbol alone. Rendered at
// 22 × 22, 24 × 24 and in a wide slot into build/tests/renders/trayitem-<room>-<light|dark>.png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "LabelSamples.hpp"

#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/MetricLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/StatusLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/TrayFit.hpp"
#include "Tavrin_Kelvane/MenuBar/TrayIcon.hpp"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

namespace trayItemTest {
namespace {

using namespace labelSamples;

// Seven pixels a character, lines twelve high: near the smallest text's own measures.
double sevenEach(const QString& text) { return 7.0 * static_cast<double>(text.size()); }

struct FitCase {
    const char* what;
    QSizeF room;
    const char* figure;
    TrayFit fit;
    const char* drawn;
};

TEST(TrayFit, TheWholeLabelWhereItFitsElseTheSymbolWithWhatFigureStaysReadable) {
    const QSizeF whole(46, menuBarHeight);  // the gauge and "100%"
    const FitCase cases[] = {
        {"a wide slot", {96, 26}, "100%", TrayFit::whole, ""},
        {"a 40-wide slot: side by side", {40, 22}, "62%", TrayFit::symbolBesideFigure, "62%"},
        {"24 × 24: the figure under the symbol", {24, 24}, "62%", TrayFit::symbolOverFigure, "62%"},
        {"22 × 22: the number without its unit", {22, 22}, "100%", TrayFit::symbolOverFigure, "100"},
        {"an XEmbed tray's 22 × 26", {22, 26}, "100%", TrayFit::symbolOverFigure, "100"},
        {"16 × 16: no room for a figure", {16, 16}, "62%", TrayFit::symbolAlone, ""},
        {"no figure", {22, 22}, "", TrayFit::symbolAlone, ""},
        {"a figure too wide even as a number", {22, 22}, "1234.5 GB", TrayFit::symbolAlone, ""},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TrayLayout layout = trayLayout(whole, QString::fromUtf8(c.figure), c.room, sevenEach, 12);
        EXPECT_EQ(layout.fit, c.fit);
        EXPECT_EQ(layout.figure, QString::fromUtf8(c.drawn));
        const QRectF room(QPointF(0, 0), c.room);
        if (c.fit == TrayFit::whole) {
            EXPECT_TRUE(room.contains(layout.whole));
            EXPECT_GE(layout.whole.height(), menuBarHeight);  // never shrunk
            continue;
        }
        EXPECT_TRUE(room.contains(layout.symbol));
        EXPECT_GE(layout.symbol.width(), trayMinimumSymbol);
        if (layout.figure.isEmpty()) {
            EXPECT_DOUBLE_EQ(layout.symbol.width(), std::min(c.room.width(), c.room.height()));
        } else {
            EXPECT_TRUE(room.contains(layout.figureBox));
            EXPECT_FALSE(layout.symbol.intersects(layout.figureBox));
            EXPECT_DOUBLE_EQ(layout.figureBox.height(), 12);  // the smallest text, never less
        }
    }
    // In a wide slot the label grows with the height, up to the resolution it was drawn at.
    EXPECT_DOUBLE_EQ(trayLayout(whole, "", {96, 26}, sevenEach, 12).whole.height(), 26);
    EXPECT_DOUBLE_EQ(trayLayout(whole, "", {400, 200}, sevenEach, 12).whole.height(), 2 * menuBarHeight);
}

TEST(TrayFit, AFiguresNumberLeavesItsUnitOff) {
    EXPECT_EQ(figureNumber("62%"), "62");
    EXPECT_EQ(figureNumber("1.5 GB"), "1.5");
    EXPECT_EQ(figureNumber("8,0 ГБ"), "8,0");
    EXPECT_EQ(figureNumber("54°"), "54");
    EXPECT_EQ(figureNumber("—"), "—");
    EXPECT_EQ(figureNumber("100"), "100");
}

TEST(TrayFit, LabelsNameTheirSymbolAndLeadingFigure) {
    const VantorSnapshot calm = calmSnapshot();
    const BarLabel status = statusLabel(calm, history(3), traffic(3, 5120, 307200), BarSettings{});
    EXPECT_EQ(status.shortLabel.symbol, gaugeSymbol(LoadLevel::ok));
    EXPECT_EQ(status.shortLabel.figure, std::get<TitleContent>(status.content).title);

    BarSettings charts;
    charts.metrics = "cpu,memory";
    charts.charts = true;  // two charts: no figure to show
    EXPECT_EQ(statusLabel(calm, history(3), {}, charts).shortLabel.figure, "");
    charts.charts = false;
    EXPECT_EQ(statusLabel(calm, history(3), {}, charts).shortLabel.figure,
              std::get<TitleContent>(status.content).title);  // the cpu number comes first

    EXPECT_EQ(statusLabel(std::nullopt, {}, {}, {}).shortLabel, (ShortLabel{std::string(gaugeSymbol(std::nullopt)), ""}));

    const BarLabel memory = metricLabel(BarMetric::memory, calm, {}, {}, BarSettings{});
    EXPECT_EQ(memory.shortLabel.symbol, *symbol(BarMetric::memory));
    EXPECT_FALSE(memory.shortLabel.figure.empty());
    EXPECT_EQ(metricLabel(BarMetric::cpu, std::nullopt, {}, {}, {}).shortLabel,
              (ShortLabel{std::string(BarSymbols::cpu), ""}));
}

// The rows of `image` holding a pixel of some opacity.
int inkRows(const QImage& image) {
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 96) {
                if (top < 0) top = y;
                bottom = y;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

VantorSnapshot criticalSnapshot() {
    VantorSnapshot s = calmSnapshot();
    s.metrics.cpu.usage = 1.0;
    s.assessment.level = LoadLevel::critical;
    return s;
}

QImage labelImageOf(const BarLabel& label) {
    if (const QImage* image = std::get_if<QImage>(&label.content)) return *image;
    if (const auto* title = std::get_if<TitleContent>(&label.content))
        return titleImage(title->icon, QString::fromStdString(title->title));
    return symbolImage(std::get<SymbolContent>(label.content).symbol);
}

TEST(TrayIcon, AnXEmbedSlotShowsTheSymbolAndFigureAtReadableSizes) {
    const BarLabel label = statusLabel(criticalSnapshot(), {}, {}, BarSettings{});
    const QIcon icon = trayIcon(labelImageOf(label), label.shortLabel, Qt::black);
    // A tray paints the icon into the room it gives the item (an XEmbed tray's 22 × 26).
    QImage slot(22, 26, QImage::Format_ARGB32_Premultiplied);
    slot.fill(Qt::transparent);
    QPainter painter(&slot);
    icon.paint(&painter, QRect(0, 0, 22, 26));
    painter.end();
    // The label scaled into the slot stood about five pixels tall; the symbol over the figure
    // fill most of it.
    EXPECT_GE(inkRows(slot), 20);
    // The figure is at the smallest text: its digits are at least seven pixels tall.
    const QFontMetricsF metrics(trayFigureFont());
    EXPECT_GE(metrics.tightBoundingRect("100").height(), 7);

    // At the whole label's own square the label is drawn pixel for pixel, as before.
    const QImage whole = labelImageOf(label);
    const int side = std::max(whole.width(), whole.height());
    const QImage square = icon.pixmap(side, side).toImage();
    EXPECT_EQ(inkRows(square), inkRows(whole));
}

TEST(TrayIcon, TheSquareIconKeepsTheLabelWholeInTheTextColour) {
    QImage wide(120, 40, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    wide.setPixelColor(0, 0, Qt::black);
    wide.setPixelColor(119, 39, Qt::black);
    wide.setDevicePixelRatio(2);
    const QImage icon = trayIcon(wide, ShortLabel{"cpu", ""}, QColor(Qt::white)).pixmap(120, 120).toImage();
    ASSERT_EQ(icon.size(), QSize(120, 120));
    EXPECT_EQ(icon.pixelColor(0, 40), QColor(Qt::white));  // centred: 40 rows above and below
    EXPECT_EQ(icon.pixelColor(119, 79), QColor(Qt::white));
    EXPECT_EQ(icon.pixelColor(60, 10).alpha(), 0);
}

// Each label of the strip in a slot of the room's size on a panel of each appearance.
TEST(TrayIcon, RendersOfTheItemInSmallAndWideSlots) {
    BarSettings memoryToo;
    memoryToo.metrics = "cpu,memory";
    const VantorSnapshot calm = calmSnapshot();
    const BarLabel labels[] = {
        statusLabel(std::nullopt, {}, {}, {}),
        statusLabel(calm, {}, {}, {}),
        statusLabel(criticalSnapshot(), {}, {}, {}),
        statusLabel(calm, {}, {}, memoryToo),
        metricLabel(BarMetric::memory, calm, {}, {}, {}),
        metricLabel(BarMetric::temperature, calm, {}, {}, {}),
    };
    const struct {
        const char* name;
        QSize room;
    } rooms[] = {{"22x22", {22, 22}}, {"24x24", {24, 24}}, {"wide", {120, 26}}};
    constexpr int gap = 6;
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& room : rooms) {
        for (const bool dark : {false, true}) {
            const QColor panel = dark ? QColor(30, 30, 30) : QColor(236, 236, 236);
            const QColor text = dark ? Qt::white : Qt::black;
            const int count = static_cast<int>(std::size(labels));
            QImage strip(gap + count * (room.room.width() + gap), room.room.height() + 2 * gap,
                         QImage::Format_ARGB32_Premultiplied);
            strip.fill(panel);
            QPainter painter(&strip);
            for (int i = 0; i < count; ++i) {
                const QIcon icon = trayIcon(labelImageOf(labels[i]), labels[i].shortLabel, text);
                icon.paint(&painter, QRect(QPoint(gap + i * (room.room.width() + gap), gap), room.room));
            }
            painter.end();
            const QString file = folder + "/trayitem-" + room.name + (dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(strip.save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace trayItemTest
