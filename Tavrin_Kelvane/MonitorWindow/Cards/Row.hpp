#pragma once
// One labelled value line of a card: an optional coloured dot, the label on one line,
// then at the far end the value with digits of equal width; an optional hover help.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
namespace QueueWidgets {
class LineText;
}

namespace Cards {

class DotMark;

// What a row shows; the cards' pure models hand these to their views.
struct RowModel {
    std::string label;
    std::string value;
    std::optional<CardColor> dot;
    std::string help;  // hover help; empty for none

    bool operator==(const RowModel&) const = default;
};

class Row : public QWidget {
public:
    static constexpr int dotSide = 7;
    static constexpr int spacing = 6;

    explicit Row(QWidget* parent = nullptr);
    void set(const RowModel& model);

    const RowModel& model() const { return model_; }

private:
    RowModel model_;
    DotMark* dot_ = nullptr;
    QLabel* label_ = nullptr;
    QueueWidgets::LineText* value_ = nullptr;
};

class BlockList;
// Places one row per model into `blocks`, keyed by `prefix` and the label.
void placeRows(BlockList& blocks, const std::string& prefix, const std::vector<RowModel>& rows);

}  // namespace Cards
