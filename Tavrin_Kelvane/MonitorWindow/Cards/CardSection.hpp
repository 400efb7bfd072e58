#pragma once
// A titled section of a card: the title in small semibold capitals in the secondary
// colour, a faint rule to the end of the line, and under it the section's blocks.

#include "Tavrin_Kelvane/MonitorWindow/Cards/BlockList.hpp"

#include <QWidget>

#include <memory>

class QLabel;

namespace Cards {

class CardSection : public QWidget {
public:
    static constexpr int spacing = 4;

    explicit CardSection(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    // The section's content, placed between its begin and end.
    BlockList& blocks() { return *blocks_; }

private:
    QLabel* title_ = nullptr;
    std::unique_ptr<BlockList> blocks_;
};

}  // namespace Cards
