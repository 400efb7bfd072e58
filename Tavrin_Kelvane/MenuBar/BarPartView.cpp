/*
 * Turns a label part into one drawable item by nesting small items in rows, columns and frames.
 * Sizes are settled while the items are built, with texts measured on the given device; painting
 * happens later, when the outer item's draw function hands boxes down to its children. The
 * painter's pen and brush carry the foreground colour through the whole tree, so an item that
 * changes them must restore them.
 */
#include "Tavrin_Kelvane/MenuBar/BarPartView.hpp"

#include "Tavrin_Kelvane/MenuBar/RateText.hpp"
#include "Tavrin_Kelvane/MenuBar/Sparkbars.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QPainter>

namespace {

constexpr double partSpacing = 2;

constexpr double chartSymbolPoints = 10;
constexpr QSizeF chartSize(35, 16);
constexpr double chartCornerRadius = 1.5;
constexpr double chartOutlineWidth = 0.5;
constexpr double chartOutlineOpacity = 0.35;

constexpr double arrowPoints = 8;
constexpr QSizeF trafficBarsSize(35, 17);
constexpr double trafficBarsSpacing = 2;
constexpr double rateTextPoints = 9.5;
constexpr double rateTextMinWidth = 26;
// The arrows and the two rates overlap by a point, so each pair reads as one block.
constexpr double stackedTextSpacing = -1;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Leads with the symbol when there is one.
std::vector<LabelItem> withSymbol(const std::optional<std::string>& symbol, double points, LabelItem item) {
    // A missing symbol adds no item at all, so the row around it leaves no empty space or gap in
    // front of the value.
    std::vector<LabelItem> items;
    if (symbol) items.push_back(labelSymbol(*symbol, symbolSide(points)));
    items.push_back(std::move(item));
    return items;
}

LabelItem sparkbarsItem(Sparkbars chart, QSizeF size) {
    // The closure owns the chart values, so the item stays usable after the part it was made from
    // is gone.
    return {size, [chart = std::move(chart)](QPainter& painter, const QRectF& box) { drawSparkbars(painter, box, chart); }};
}

LabelItem textItem(const TextPart& part, const QPaintDevice& device) {
    return labelRow(withSymbol(part.symbol, labelFontPoints, labelText(qt(part.value), labelFont(labelFontPoints), device)),
                    partSpacing);
}

LabelItem chartItem(const ChartPart& part) {
    LabelItem bars = sparkbarsItem(Sparkbars{part.values, 1.0}, chartSize);
    // The frame has the same size as the bars, so the outline adds nothing to the layout.
    LabelItem framed{chartSize, [bars = std::move(bars)](QPainter& painter, const QRectF& box) {
                         bars.draw(painter, box);
                         painter.save();
                         // The outline takes the foreground from the brush, so this must come
                         // before the brush is cleared. The opacity multiplies the colour's own
                         // alpha: a foreground at 0.8 gives an outline at 0.28.
                         QColor outline = painter.brush().color();
                         outline.setAlphaF(static_cast<float>(outline.alphaF() * chartOutlineOpacity));
                         painter.setPen(QPen(outline, chartOutlineWidth));
                         painter.setBrush(Qt::NoBrush);
                         painter.drawRoundedRect(box, chartCornerRadius, chartCornerRadius);
                         painter.restore();
                     }};
    return labelRow(withSymbol(part.symbol, chartSymbolPoints, std::move(framed)), partSpacing);
}

LabelItem trafficItem(const TrafficPart& part, const QPaintDevice& device) {
    const QFont arrowFont = labelFont(arrowPoints, QFont::DemiBold);
    LabelItem arrows = labelColumn({labelText(QStringLiteral("↑"), arrowFont, device),
                                    labelText(QStringLiteral("↓"), arrowFont, device)},
                                   stackedTextSpacing, ColumnAlignment::centre);
    LabelItem rates;
    if (part.bars) {
        Sparkbars out, in;
        for (const TrafficHistory::Sample& sample : part.history) {
            out.values.push_back(sample.out);
            in.values.push_back(sample.in);
        }
        // Two rows and the gap fill the height exactly: (17 - 2) / 2 is 7.5 points for each row.
        const QSizeF row(trafficBarsSize.width(), (trafficBarsSize.height() - trafficBarsSpacing) / 2);
        // Send stands above receive, matching the ↑ above the ↓; the two columns must keep the
        // same order.
        rates = labelFrame(labelColumn({sparkbarsItem(std::move(out), row), sparkbarsItem(std::move(in), row)},
                                       trafficBarsSpacing, ColumnAlignment::centre),
                           trafficBarsSize);
    } else {
        const QFont rateFont = labelFont(rateTextPoints, QFont::Medium);
        // The zero height leaves the column's own height in force, and 26 is only a lower bound on
        // the width. Both the column and the frame align to the trailing edge, so a shorter rate
        // keeps its right edge in place.
        rates = labelFrame(labelColumn({labelText(qt(rateText(part.outBytes)), rateFont, device),
                                        labelText(qt(rateText(part.inBytes)), rateFont, device)},
                                       stackedTextSpacing, ColumnAlignment::trailing),
                           QSizeF(rateTextMinWidth, 0), ColumnAlignment::trailing);
    }
    return labelRow({std::move(arrows), std::move(rates)}, partSpacing);
}

}  // namespace

// The label font of 13 points gives a square of 15.6, the chart's 10 points one of 12.
double symbolSide(double fontPoints) { return fontPoints * 1.2; }

QFont labelFont(double points, QFont::Weight weight) {
    QFont font = TavrinDesign::fontOfSize(QFont(), points);
    font.setWeight(weight);
    return font;
}

LabelItem barPartItem(const BarPart& part, const QPaintDevice& device) {
    if (const auto* text = std::get_if<TextPart>(&part)) return textItem(*text, device);
    if (const auto* chart = std::get_if<ChartPart>(&part)) return chartItem(*chart);
    // The last kind is taken without a test: a further alternative in the variant needs its own
    // branch above, or std::get throws here.
    return trafficItem(std::get<TrafficPart>(part), device);
}
