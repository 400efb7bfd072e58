/*
 * Builds the vertical frame of a module card and the small pieces placed in it. A StackCard hands
 * the inner of its two layouts to the BlockList it owns, and callers reach that list through
 * blocks(). placeSection and placeChart ask such a list for the block of a key, passing a factory
 * for it, and then set the title or points on whatever comes back. That second step runs on each
 * call, so repeated calls bring a block up to date.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/DotMark.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

StackCard::StackCard(int spacing, QWidget* parent) : ModuleCardContent(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    // The blocks get a layout of their own so that the stretch after it stays last: whatever the
    // list appends lands above the stretch, and the cards' free height collects at the bottom.
    auto* blocks = new QVBoxLayout;
    blocks->setSpacing(spacing);
    stack->addLayout(blocks);
    stack->addStretch(1);
    blocks_ = std::make_unique<BlockList>(blocks);
}

DotLine::DotLine(int dotSide, TextStyle style, bool medium, bool secondary, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(dotSide == 8 ? 5 : 6);
    dot_ = new DotMark(dotSide, this);
    text_ = makeText(this, style, secondary);
    if (medium) {
        // makeText has already applied the style's font, so the weight is changed on the label's
        // own font and size and family stay as they are.
        QFont font = text_->font();
        font.setWeight(QFont::Medium);
        text_->setFont(font);
    }
    line->addWidget(dot_, 0, Qt::AlignVCenter);
    line->addWidget(text_, 0, Qt::AlignVCenter);
    line->addStretch(1);  // the text keeps to the dot in either writing direction
}

void DotLine::set(CardColor dot, const QString& text, const QString& help) {
    dot_->set(dot);
    if (text_->text() != text) text_->setText(text);
    // Leaving out `help` clears the previous hover text, since the default is an empty string.
    setToolTip(help);
}

QString DotLine::text() const { return text_->text(); }

QLabel* makeText(QWidget* parent, TextStyle style, bool secondary, bool wraps) {
    QLabel* label = secondary ? new SecondaryLabel(QString(), parent) : new QLabel(parent);
    // The size follows the parent's font at this moment; a parent font set later does not pass
    // through fontOfStyle again.
    label->setFont(fontOfStyle(parent->font(), style));
    label->setWordWrap(wraps);
    // Without this QLabel guesses the format, and a name such as "<b>disk</b>" would be shown as
    // markup instead of as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setText(QLabel& label, const std::string& text, const std::string& help) {
    const QString t = QString::fromStdString(text);
    if (label.text() != t) label.setText(t);
    const QString h = QString::fromStdString(help);
    if (label.toolTip() != h) label.setToolTip(h);
}

CardSection& placeSection(BlockList& blocks, const std::string& key, const std::string& title) {
    CardSection& section = blocks.place<CardSection>(key, [](QWidget* parent) { return new CardSection(parent); });
    section.setTitle(QString::fromStdString(title));
    return section;
}

HistoryChart& placeChart(BlockList& blocks, const std::string& key, const std::vector<ChartSeries>& series,
                         std::optional<ChartDomain> domain, const std::string& unit,
                         const std::vector<MetricHistory::Point>& points) {
    // Series, domain and unit reach the chart through its constructor alone, while the points are
    // set on each call. The lambda borrows the arguments by reference, so it is valid only while
    // this call runs.
    HistoryChart& chart = blocks.place<HistoryChart>(
        key, [&](QWidget* parent) { return new HistoryChart(series, domain, unit, parent); });
    chart.setPoints(points);
    return chart;
}

}  // namespace Cards
