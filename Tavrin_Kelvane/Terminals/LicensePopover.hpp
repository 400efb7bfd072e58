#pragma once
// A licence text in a popup hung from the button that asked for it: 520 × 360, scrolling,
// in the fixed font at 11 points, selectable, laid out left to right in any direction.

#include <QString>

class QWidget;

// Shows the popup under `anchor` (above it where the screen's free area has no room
// below), inside that area; it closes on a click elsewhere and deletes itself. The
// popup is returned for the caller (a test) to look at.
QWidget* showLicensePopover(QWidget& anchor, const QString& text);
