#include "TavrinDesign/LabelDirection.hpp"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QStyle>
#include <QVariant>

namespace TavrinDesign {

namespace {

// What the label's (or text field's) owner gave it, and what it was fixed to from that: an
// alignment the owner sets later is read afresh, and a label whose direction turns back gets
// the given one again.
constexpr const char* givenProperty = "tavrinGivenAlignment";
constexpr const char* fixedProperty = "tavrinFixedAlignment";

template <class Aligned>
void align(Aligned& label) {
    const Qt::Alignment shown = label.alignment();
    const QVariant fixed = label.property(fixedProperty);
    if (!fixed.isValid() && label.layoutDirection() == Qt::LeftToRight) return;
    const bool ours = fixed.isValid() && Qt::Alignment::fromInt(fixed.toInt()) == shown;
    const Qt::Alignment given = ours ? Qt::Alignment::fromInt(label.property(givenProperty).toInt()) : shown;
    const Qt::Alignment wanted = labelAlignment(label.layoutDirection(), given);
    if (wanted == given) {
        label.setProperty(givenProperty, QVariant());
        label.setProperty(fixedProperty, QVariant());
    } else {
        label.setProperty(givenProperty, static_cast<int>(given.toInt()));
        label.setProperty(fixedProperty, static_cast<int>(wanted.toInt()));
    }
    if (wanted != shown) label.setAlignment(wanted);
}

// A label's margins are given from its leading edge, as an indent under a check box's
// title is: in right to left the left and right ones change places.
constexpr const char* givenMarginsProperty = "tavrinGivenMargins";
constexpr const char* fixedMarginsProperty = "tavrinFixedMargins";

void placeMargins(QLabel& label) {
    const QMargins shown = label.contentsMargins();
    const QVariant fixed = label.property(fixedMarginsProperty);
    if (!fixed.isValid() && label.layoutDirection() == Qt::LeftToRight) return;
    const bool ours = fixed.isValid() && fixed.value<QMargins>() == shown;
    const QMargins given = ours ? label.property(givenMarginsProperty).value<QMargins>() : shown;
    const QMargins wanted = labelMargins(label.layoutDirection(), given);
    if (wanted == given) {
        label.setProperty(givenMarginsProperty, QVariant());
        label.setProperty(fixedMarginsProperty, QVariant());
    } else {
        label.setProperty(givenMarginsProperty, QVariant::fromValue(given));
        label.setProperty(fixedMarginsProperty, QVariant::fromValue(wanted));
    }
    if (wanted != shown) label.setContentsMargins(wanted);
}

void follow(QLabel& label) {
    align(label);
    placeMargins(label);
}

// One watcher for every label: a label is aligned again before it paints, so an
// alignment its owner sets later is followed too.
class LabelWatcher : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::LayoutDirectionChange || type == QEvent::Show ||
            type == QEvent::ContentsRectChange) {
            if (auto* label = qobject_cast<QLabel*>(watched)) follow(*label);
            else if (auto* field = qobject_cast<QLineEdit*>(watched); field && type != QEvent::ContentsRectChange) align(*field);
        }
        return false;
    }
};

QObject& watcher() {
    static LabelWatcher* shared = new LabelWatcher;
    return *shared;
}

}  // namespace

Qt::Alignment labelAlignment(Qt::LayoutDirection direction, Qt::Alignment given) {
    if (direction == Qt::LeftToRight || (given & Qt::AlignAbsolute)) return given;
    const Qt::Alignment horizontal = given & Qt::AlignHorizontal_Mask;
    if (horizontal & (Qt::AlignHCenter | Qt::AlignJustify)) return given;
    // No horizontal alignment reads as the leading edge, as Qt reads it.
    const Qt::Alignment edge = horizontal & Qt::AlignRight ? Qt::AlignLeft : Qt::AlignRight;
    return (given & ~Qt::AlignHorizontal_Mask) | edge | Qt::AlignAbsolute;
}

QMargins labelMargins(Qt::LayoutDirection direction, const QMargins& given) {
    if (direction == Qt::LeftToRight) return given;
    return {given.right(), given.top(), given.left(), given.bottom()};
}

void followLayoutDirection(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->removeEventFilter(&watcher());
        label->installEventFilter(&watcher());
        follow(*label);
    } else if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        field->removeEventFilter(&watcher());
        field->installEventFilter(&watcher());
        align(*field);
    }
}

}  // namespace TavrinDesign
