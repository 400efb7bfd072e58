/*
 * Sets a widget's accessible name from an optional text; a present but empty text still overwrites
 * the name.
 */
#include "TavrinDesign/OptionalLabel.hpp"

#include <QWidget>

namespace TavrinDesign {

void applyOptionalLabel(QWidget& widget, const std::optional<QString>& label) {
    if (label) widget.setAccessibleName(*label);
}

}  // namespace TavrinDesign
