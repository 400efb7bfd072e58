#pragma once
// Gauges are read as one accessible element: a label and a value text, with the
// pieces inside (ticks, texts, a centre view) hidden. A widget takes part by deriving
// from OneAccessibleElement and calling registerOneAccessibleElements() once it exists.

#include <QString>

namespace TavrinDesign {

class OneAccessibleElement {
public:
    virtual ~OneAccessibleElement() = default;
    // What assistive technologies read as the element's value.
    [[nodiscard]] virtual QString accessibleValueText() const = 0;
};

// Makes Qt's accessibility answer for every OneAccessibleElement widget with its
// accessible name, its value text and no children. Safe to call any number of times.
void registerOneAccessibleElements();

}  // namespace TavrinDesign
