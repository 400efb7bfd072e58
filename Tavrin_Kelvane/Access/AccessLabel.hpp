#pragma once
// A plain text of the remote-access section in a named text style and tint: never read as
// markup (device names come from the devices themselves), wrapping when asked.

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QLabel>

QLabel* accessLabel(const QString& text, TavrinDesign::TextStyle style, Tint tint, bool wraps, QWidget* parent);
