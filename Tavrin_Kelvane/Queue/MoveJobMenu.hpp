#pragma once
// The menu beside a waiting job that moves it to the front, one place up, one place down
// or to the end of the waiting jobs. A move that would change nothing is disabled.

#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <array>
#include <string>
#include <string_view>

class QAction;

class MoveJobMenu : public QueueWidgets::SymbolButton {
public:
    struct Item {
        JobQueue::Move move;
        std::string_view title;
        std::string_view symbol;
    };
    // In menu order.
    static const std::array<Item, 4> items;

    // `enabled` in the order of `items`.
    MoveJobMenu(std::string id, std::string name, std::array<bool, 4> enabled, QWidget* parent);
    void set(std::string name, std::array<bool, 4> enabled);

    QAction* action(JobQueue::Move move) const;

private:
    std::string id_;
    std::array<QAction*, 4> actions_{};
};
