#pragma once
// How each kind of label part is laid out and drawn in a menu-bar image, in points:
// - text: its symbol and the value, 2 apart;
// - chart: its symbol at 10 points and the bars in a framed 35 × 16 box;
// - traffic: the ↑ and ↓ arrows, then the send and receive history as two bar rows in
//   35 × 17, or the send and receive rates as two numbers at least 26 wide.

#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"
#include "Tavrin_Kelvane/MenuBar/LabelItem.hpp"

class QPaintDevice;

// The size, in points, of the label font and of the square its symbols fill.
inline constexpr double labelFontPoints = 13;
double symbolSide(double fontPoints);

// The label font: the application font at `points`, of `weight`.
QFont labelFont(double points, QFont::Weight weight = QFont::Normal);

// The part's item; its texts are measured on `device`.
LabelItem barPartItem(const BarPart& part, const QPaintDevice& device);
