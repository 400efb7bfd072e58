#pragma once
// Rows that update in place: one widget per key in a box layout, in the order of the
// items shown. A key still present keeps its widget (refilled), a new key gets a new
// one, and the widgets of keys that went are deleted.

#include <QBoxLayout>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

template <class Row>
class KeyedRows {
public:
    // The rows take the layout's places from `first` on; the layout's later items stay
    // after them.
    explicit KeyedRows(QBoxLayout* layout, int first = 0) : layout_(layout), first_(first) {}

    // `key(item)` names an item, `make(item)` builds the row of a new key and
    // `fill(row, item)` shows the item in its row.
    template <class Item, class Key, class Make, class Fill>
    void show(const std::vector<Item>& items, Key key, Make make, Fill fill) {
        std::map<std::string, Row*> kept;
        std::vector<Row*> order;
        for (const Item& item : items) {
            const std::string name = key(item);
            if (kept.count(name)) continue;  // one row per key
            Row* row = nullptr;
            if (auto found = rows_.find(name); found != rows_.end()) {
                row = found->second;
                rows_.erase(found);
            } else {
                row = make(item);
            }
            fill(*row, item);
            kept[name] = row;
            order.push_back(row);
        }
        // The same rows in the same order leave the layout alone: placing them again would
        // lay the whole window out anew on every refresh.
        const bool moved = order != order_ || !rows_.empty();
        for (auto& [name, gone] : rows_) delete gone;
        rows_ = std::move(kept);
        if (moved) {
            for (Row* row : order) layout_->removeWidget(row);
            int index = first_;
            for (Row* row : order) {
                layout_->insertWidget(index++, row);
                row->show();
            }
        }
        order_ = std::move(order);
    }

    Row* find(const std::string& key) const {
        auto found = rows_.find(key);
        return found == rows_.end() ? nullptr : found->second;
    }
    const std::vector<Row*>& rows() const { return order_; }
    bool empty() const { return order_.empty(); }

private:
    QBoxLayout* layout_;
    int first_;
    std::map<std::string, Row*> rows_;
    std::vector<Row*> order_;
};
