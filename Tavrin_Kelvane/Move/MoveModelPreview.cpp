// A move window's model filled as a whole, for the documentation pictures.
#include "Tavrin_Kelvane/Move/MoveModel.hpp"

void MoveModel::preview(Preview shown) {
    disks_ = std::move(shown.disks);
    items_ = std::move(shown.items);
    moved_ = std::move(shown.moved);
    selected_ = std::move(shown.selected);
    Q_EMIT changed();
}
