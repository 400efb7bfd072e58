#pragma once
// The blocks of a card, kept by key between redraws: each present places the blocks it
// shows, in order, between `begin` and `end`; a key placed again keeps its widget (and
// whatever state the widget holds), a new key gets a new widget, and the widgets of keys
// not placed are deleted.

#include <QBoxLayout>
#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Cards {

class BlockList {
public:
    explicit BlockList(QBoxLayout* layout) : layout_(layout) {}
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;

    void begin() { placed_.clear(); }

    // The block of `key`, made by `make(parent)` when the key is new or held another kind.
    template <class Widget, class Make>
    Widget& place(const std::string& key, Make make) {
        QWidget* widget = nullptr;
        if (auto found = blocks_.find(key); found != blocks_.end()) {
            widget = found->second;
            blocks_.erase(found);
            if (!dynamic_cast<Widget*>(widget)) {
                delete widget;
                widget = nullptr;
            }
        }
        if (!widget) widget = make(layout_->parentWidget());
        placed_.emplace_back(key, widget);
        return *static_cast<Widget*>(widget);
    }

    void end() {
        for (auto& [key, gone] : blocks_) delete gone;
        blocks_.clear();
        std::vector<QWidget*> order;
        for (auto& [key, widget] : placed_) {
            blocks_.emplace(key, widget);
            order.push_back(widget);
        }
        if (order != order_) {
            for (QWidget* widget : order) layout_->removeWidget(widget);
            int index = 0;
            for (QWidget* widget : order) layout_->insertWidget(index++, widget);
            order_ = std::move(order);
        }
        for (QWidget* widget : order_) widget->show();
    }

    QWidget* find(const std::string& key) const {
        auto found = blocks_.find(key);
        return found == blocks_.end() ? nullptr : found->second;
    }
    const std::vector<QWidget*>& blocks() const { return order_; }

private:
    QBoxLayout* layout_;
    std::map<std::string, QWidget*> blocks_;
    std::vector<std::pair<std::string, QWidget*>> placed_;
    std::vector<QWidget*> order_;
};

}  // namespace Cards
