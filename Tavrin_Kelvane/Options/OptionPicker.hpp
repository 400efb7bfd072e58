#pragma once
// The pickers of the options: a pop-up list at its own size whose label is only its
// accessible name, showing the stored value as its selection, and nothing selected
// when the stored value is none of its items.

#include <QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QWidget;

namespace OptionPicker {

struct Item {
    QString text;
    std::int64_t value = 0;
    bool separatorBefore = false;
    bool operator==(const Item&) const = default;
};

QComboBox* make(const QString& accessibleName, QWidget* parent);

// Gives the picker these items (kept when they are the same) and selects `current`.
void fill(QComboBox* picker, const std::vector<Item>& items, std::int64_t current);

// The items the picker holds, separators left out.
std::vector<Item> items(const QComboBox* picker);

}  // namespace OptionPicker
