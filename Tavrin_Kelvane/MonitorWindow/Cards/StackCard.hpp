#pragma once
// The frame every module card is drawn in: a vertical stack of keyed blocks, with the
// small pieces several cards share (a section, a chart, a note line, a text).

#include "Tavrin_Kelvane/MonitorWindow/Cards/BlockList.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/HistoryChart.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"

#include "TavrinDesign/TextStyle.hpp"

#include <QLabel>

#include <optional>
#include <string>

namespace Cards {

class DotMark;

class StackCard : public ModuleCardContent {
public:
    explicit StackCard(int spacing, QWidget* parent);
    BlockList& blocks() { return *blocks_; }

private:
    std::unique_ptr<BlockList> blocks_;
};

// A dot and a text in one line: the verdict of a disk, the pressure of memory.
class DotLine : public QWidget {
public:
    DotLine(int dotSide, TavrinDesign::TextStyle style, bool medium, bool secondary, QWidget* parent);
    void set(CardColor dot, const QString& text, const QString& help = {});
    QString text() const;

private:
    DotMark* dot_ = nullptr;
    QLabel* text_ = nullptr;
};

// A text in a style, secondary or primary, wrapping when asked.
QLabel* makeText(QWidget* parent, TavrinDesign::TextStyle style, bool secondary, bool wraps = false);
// Sets a label's text and hover help only when they change.
void setText(QLabel& label, const std::string& text, const std::string& help = {});

// The section of `key` titled `title`, placed in `blocks`.
CardSection& placeSection(BlockList& blocks, const std::string& key, const std::string& title);
// The chart of `key`, made with its series, domain and unit, showing `points`.
HistoryChart& placeChart(BlockList& blocks, const std::string& key, const std::vector<ChartSeries>& series,
                         std::optional<ChartDomain> domain, const std::string& unit,
                         const std::vector<MetricHistory::Point>& points);

}  // namespace Cards
