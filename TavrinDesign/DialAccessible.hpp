#pragma once
// The dial is read as one accessible element: its label and its measure's text. Unlike
// the other components it holds a child widget (the centre view), which is hidden from
// assistive technologies along with its ticks and texts.

namespace TavrinDesign {

// Makes Qt's accessibility answer for every dial as above. Safe to call any number of times.
void enableDialAccessibility();

}  // namespace TavrinDesign
