/*
 * Answers Qt's accessibility queries for a dial with the dial's label as the name and its
 * measure's text as the value, under the progress bar role. enableDialAccessibility installs one
 * factory for the process; Qt passes objects to it, and it builds an interface for dials alone.
 */
#include "TavrinDesign/DialAccessible.hpp"

#include "TavrinDesign/Dial.hpp"

#include <QAccessibleWidget>

#include <mutex>

namespace TavrinDesign {
namespace {

class DialInterface : public QAccessibleWidget {
public:
    explicit DialInterface(TavrinDial* dial) : QAccessibleWidget(dial, QAccessible::ProgressBar), dial_(dial) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name: return dial_->label();
            case QAccessible::Value: return dial_->accessibleValueText();
            default: return QAccessibleWidget::text(kind);
        }
    }
    // Zero children, and none at any index or position, keep the centre view from being reached
    // through the dial.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    TavrinDial* dial_;
};

QAccessibleInterface* makeDialInterface(const QString&, QObject* object) {
    auto* dial = qobject_cast<TavrinDial*>(object);
    // A null answer leaves an object that is not a dial to Qt's other factories.
    return dial == nullptr ? nullptr : new DialInterface(dial);
}

}  // namespace

void enableDialAccessibility() {
    static std::once_flag registered;
    std::call_once(registered, [] { QAccessible::installFactory(makeDialInterface); });
}

}  // namespace TavrinDesign
