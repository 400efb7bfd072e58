// A component that assistive technologies read as one element: its label is the
// widget's accessible name (none when it has none) and its value is the component's
// own value text. Components draw everything themselves, so no part is read separately;
// one built of child widgets says so, and its children are then hidden from them.
#pragma once

#include <QAccessible>
#include <QString>

namespace TavrinDesign {

class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    // None unless the component has a value besides its label.
    [[nodiscard]] virtual QString accessibleValueText() const { return {}; }
    [[nodiscard]] virtual QAccessible::Role accessibleRole() const { return QAccessible::StaticText; }
    // True for an element whose child widgets are read only as part of it.
    [[nodiscard]] virtual bool accessibleCombinesChildren() const { return false; }
};

// Makes assistive technologies see widgets that are AccessibleElements as above;
// components call it when they are made, and the first call registers it.
void enableAccessibleElements();

}  // namespace TavrinDesign
