/*
 * Builds a button whose popup menu offers four moves and passes the chosen one, with the job's id,
 * to QueueControls. The constructor makes one action per entry of `items`; set() later renames the
 * button and switches the actions on or off without rebuilding the menu.
 */
#include "Tavrin_Kelvane/Queue/MoveJobMenu.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"

#include <QAction>
#include <QMenu>

// The order matters: set() pairs enabled[i] with items[i], and the moves of a JobRows::Row come as
// first, up, down, last.
const std::array<MoveJobMenu::Item, 4> MoveJobMenu::items{{
    {JobQueue::Move::first, "В начало очереди", "arrow.up.to.line"},
    {JobQueue::Move::up, "Выше", "arrow.up"},
    {JobQueue::Move::down, "Ниже", "arrow.down"},
    {JobQueue::Move::last, "В конец очереди", "arrow.down.to.line"},
}};

namespace {

QString moveName(const std::string& name) { return QString::fromStdString("Поменять место в очереди: " + name); }

}  // namespace

MoveJobMenu::MoveJobMenu(std::string id, std::string name, std::array<bool, 4> enabled, QWidget* parent)
    : SymbolButton("arrow.up.arrow.down", QStringLiteral("Поменять место в очереди"), moveName(name), parent),
      id_(std::move(id)) {
    // The menu opens under the button on a press; the button draws no menu arrow.
    auto* menu = new QMenu(this);
    const QColor ink = TavrinDesign::primaryForeground(palette());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item item = items[i];
        QAction* action = menu->addAction(QueueWidgets::symbolIcon(item.symbol, ink, 14, 2),
                                          QString::fromUtf8(item.title.data(), static_cast<int>(item.title.size())));
        // The move is copied because `item` ends with its loop pass; id_ is read when the action
        // fires.
        connect(action, &QAction::triggered, this, [this, move = item.move] { QueueControls::shared().move(id_, move); });
        actions_[i] = action;
    }
    // popup() returns at once instead of waiting for a choice. The point is the button's lower
    // left corner in screen coordinates.
    connect(this, &QToolButton::clicked, this, [this, menu] { menu->popup(mapToGlobal(QPoint(0, height()))); });
    set(std::move(name), enabled);
}

void MoveJobMenu::set(std::string name, std::array<bool, 4> enabled) {
    setAccessibleName(moveName(name));
    // Needs actions_ filled, so the constructor calls set() only after its loop.
    for (std::size_t i = 0; i < actions_.size(); ++i) actions_[i]->setEnabled(enabled[i]);
}

QAction* MoveJobMenu::action(JobQueue::Move move) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].move == move) return actions_[i];
    }
    return nullptr;
}
