#include "TavrinDesign/DialAccessible.hpp"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace TavrinDesign {
namespace {

class OneElementInterface : public QAccessibleWidget {
public:
    OneElementInterface(QWidget* widget, const OneAccessibleElement& element)
        : QAccessibleWidget(widget, QAccessible::Indicator), element_(element) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return element_.accessibleValueText();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    const OneAccessibleElement& element_;
};

QAccessibleInterface* oneElementFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    const auto* element = dynamic_cast<const OneAccessibleElement*>(widget);
    if (element == nullptr) return nullptr;
    return new OneElementInterface(widget, *element);
}

}  // namespace

void registerOneAccessibleElements() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(oneElementFactory); });
}

}  // namespace TavrinDesign
