// Gives a widget an accessibility label only when there is one to give.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace TavrinDesign {

// With a label, the widget's accessible name becomes it; without one, the widget is
// left as it is.
void applyOptionalLabel(QWidget& widget, const std::optional<QString>& label);

}  // namespace TavrinDesign
