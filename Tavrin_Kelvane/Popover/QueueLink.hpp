#pragma once
// The load page's one-line link to the AI queue: how many jobs run and wait ("идёт R ·
// ждёт W", or "пусто"), a warning while the simulator service does not answer, and a
// chevron. The whole line is one button.

#include "Tavrin_Kelvane/Popover/RowButton.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <optional>
#include <vector>

namespace FrameSymbols {
class SymbolView;
}
namespace QueueWidgets {
class LineText;
}

class QueueLink : public RowButton {
public:
    explicit QueueLink(QWidget* parent = nullptr);

    void display(const std::vector<QueueTicket>& tickets, const std::optional<SimHealth>& health);

    QString summary() const;
    bool warns() const;

protected:
    // Over the warning the tooltip is the warning's own.
    bool event(QEvent* event) override;

private:
    QueueWidgets::LineText* summary_ = nullptr;
    FrameSymbols::SymbolView* warning_ = nullptr;
};
