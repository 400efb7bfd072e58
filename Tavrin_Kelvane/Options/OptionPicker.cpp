/*
 * Fills combo boxes from a list of items and reads that list back out of them, so that fill() can
 * tell whether anything changed. An unchanged list is left in place and just the selection is set.
 */
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"

#include <QComboBox>
#include <QStandardItemModel>

namespace OptionPicker {

namespace {

// QComboBox::insertSeparator() marks its row with this description, which tells the row apart from
// an item.
bool isSeparator(const QComboBox* picker, int index) {
    return picker->itemData(index, Qt::AccessibleDescriptionRole).toString() == QStringLiteral("separator");
}

}  // namespace

QComboBox* make(const QString& accessibleName, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setAccessibleName(accessibleName);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return picker;
}

// A separator is a row of its own in the picker but a flag on the item after it here: rows A,
// separator, B come back as A and B, with B flagged.
std::vector<Item> items(const QComboBox* picker) {
    std::vector<Item> out;
    bool separator = false;
    for (int i = 0; i < picker->count(); ++i) {
        if (isSeparator(picker, i)) {
            separator = true;
            continue;
        }
        out.push_back({picker->itemText(i), picker->itemData(i).toLongLong(), separator});
        separator = false;
    }
    return out;
}

void fill(QComboBox* picker, const std::vector<Item>& wanted, std::int64_t current) {
    if (items(picker) != wanted) {
        picker->clear();
        for (const Item& item : wanted) {
            if (item.separatorBefore) picker->insertSeparator(picker->count());
            picker->addItem(item.text, QVariant::fromValue<qlonglong>(item.value));
        }
    }
    // A value that no item holds gives -1, which clears the selection.
    picker->setCurrentIndex(picker->findData(QVariant::fromValue<qlonglong>(current)));
}

}  // namespace OptionPicker
