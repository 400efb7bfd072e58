#pragma once
// Whether the texts of a drawn view are whole. Each visible label must be as tall as its
// text needs (its height for its width when it wraps, else its size hint), lie inside
// every widget around it up to the window or the page a scroll area scrolls (what is
// scrolled out of sight is not cut), and overlap no other label. Which widgets are labels
// is the view's test's to say: Qt's labels and buttons with a text count always, and a
// view adds the text widgets of its own kind.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace labelFit {

using IsLabel = std::function<bool(const QWidget&)>;

// Qt's own labels and buttons that show a text.
inline bool qtLabel(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return !button->text().isEmpty();
    return false;
}

// The height the widget's text needs at the width it has.
inline int neededHeight(const QWidget& widget) {
    if (widget.hasHeightForWidth()) {
        const int height = widget.heightForWidth(widget.width());
        if (height >= 0) return height;
    }
    return widget.sizeHint().height();
}

// The widget's class, its text or accessible name, and where it lies in its window.
inline std::string describe(const QWidget& widget) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status),
                                               std::free);
    QString text = widget.accessibleName();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) text = button->text();
    const QRect at(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    return std::string(status == 0 && name ? name.get() : typeid(widget).name()) + " \"" + text.toStdString() + "\" at " +
           std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(at.width()) + "×" +
           std::to_string(at.height());
}

// The widget whose edges a scroll area moves: its viewport; what lies beyond it is
// scrolled away, not cut.
inline bool scrollsItsContent(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

// The first ancestor, up to the window or a scroll area's page, that cuts the widget.
inline const QWidget* cutBy(const QWidget& widget) {
    for (const QWidget* around = widget.parentWidget(); around && !scrollsItsContent(*around);
         around = around->parentWidget()) {
        const QRect inside(widget.mapTo(around, QPoint(0, 0)), widget.size());
        if (!around->rect().contains(inside)) return around;
        if (around->isWindow()) break;
    }
    return nullptr;
}

inline std::vector<const QWidget*> visibleLabels(const QWidget& root, const IsLabel& isLabel) {
    std::vector<const QWidget*> labels;
    const auto consider = [&](const QWidget* widget) {
        if (widget->isVisible() && (qtLabel(*widget) || (isLabel && isLabel(*widget)))) labels.push_back(widget);
    };
    consider(&root);
    for (const QWidget* child : root.findChildren<QWidget*>()) consider(child);
    return labels;
}

// Every label of `root` (and `root` itself) that is cut, too short or overlapped, one
// line each; none when every text is whole. The view must have been laid out and shown.
inline std::vector<std::string> faults(const QWidget& root, const IsLabel& isLabel = {}) {
    std::vector<std::string> found;
    const std::vector<const QWidget*> labels = visibleLabels(root, isLabel);
    for (const QWidget* label : labels) {
        const int needed = neededHeight(*label);
        if (needed > label->height())
            found.push_back(describe(*label) + ": its text needs " + std::to_string(needed) + " px of height");
        if (const QWidget* around = cutBy(*label)) found.push_back(describe(*label) + ": cut by " + describe(*around));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const QWidget& a = *labels[i];
            const QWidget& b = *labels[j];
            // A label drawn from labels of its own holds them; it does not overlap them.
            if (a.isAncestorOf(&b) || b.isAncestorOf(&a) || a.window() != b.window()) continue;
            const QRect aAt(a.mapTo(a.window(), QPoint(0, 0)), a.size());
            const QRect bAt(b.mapTo(b.window(), QPoint(0, 0)), b.size());
            if (aAt.intersects(bAt)) found.push_back(describe(a) + " overlaps " + describe(b));
        }
    }
    return found;
}

// A test's check: fails with every fault of the view, `what` naming the view.
inline void expectWhole(const QWidget& root, const std::string& what, const IsLabel& isLabel = {}) {
    const std::vector<std::string> found = faults(root, isLabel);
    std::string list;
    for (const std::string& fault : found) list += "\n  " + fault;
    EXPECT_TRUE(found.empty()) << what << ": texts not whole:" << list;
}

}  // namespace labelFit
