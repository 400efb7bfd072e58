#pragma once
// A menu-bar item's icon as the tray gets it. Trays draw an item's icon into the room
// they give it, or ask for a picture of a size of their choice: this icon draws the label
// to fit whatever size it is asked for (TrayFit). The one size it names is the whole
// label's square at the resolution it was drawn at, which trays that scale icons start
// from.

#include "Tavrin_Kelvane/MenuBar/BarLabel.hpp"

#include <QColor>
#include <QIcon>
#include <QImage>

// `whole`: the label's image (only its alpha counts); everything is drawn in `foreground`.
// No icon when the image is empty.
QIcon trayIcon(const QImage& whole, const ShortLabel& shortLabel, const QColor& foreground);
