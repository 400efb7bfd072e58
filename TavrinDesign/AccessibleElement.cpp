/*
 * Plugs a factory into Qt's accessibility system that answers for widgets which also derive from
 * AccessibleElement. The interface it makes takes its name from the widget and its value from the
 * element, and can present the widget as having no children.
 */
#include "TavrinDesign/AccessibleElement.hpp"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace TavrinDesign {

namespace {

class ElementInterface : public QAccessibleWidget {
public:
    // The role is read once, here, while the value text and the combining flag are asked for on
    // each query. The element is the widget itself seen through its other base, so the reference
    // lasts as long as the widget.
    ElementInterface(QWidget* widget, const AccessibleElement& element)
        : QAccessibleWidget(widget, element.accessibleRole()), element_(element) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            // Returned even when empty, so the base class cannot substitute another text.
            case QAccessible::Name: return widget()->accessibleName();
            case QAccessible::Value: return element_.accessibleValueText();
            default: return QAccessibleWidget::text(kind);
        }
    }
    int childCount() const override { return combined() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return combined() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return combined() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return combined() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

private:
    bool combined() const { return element_.accessibleCombinesChildren(); }

    const AccessibleElement& element_;
};

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const auto* element = dynamic_cast<const AccessibleElement*>(object);
    // Null leaves the object to Qt's other factories.
    if (widget == nullptr || element == nullptr) return nullptr;
    return new ElementInterface(widget, *element);
}

}  // namespace

void enableAccessibleElements() {
    static std::once_flag registered;
    std::call_once(registered, [] { QAccessible::installFactory(makeInterface); });
}

}  // namespace TavrinDesign
