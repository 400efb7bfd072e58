#pragma once
// The application's own text widgets, for the whole-text checks of tests/LabelFit.hpp:
// besides Qt's labels and buttons, the one-line and wrapping texts, readings, resource
// row titles, tags, status lines, freshness notes and the popover's volume rows.

#include "LabelFit.hpp"

#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/Status.hpp"
#include "Tavrin_Kelvane/Popover/VolumeRow.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/SmallViews/ResourceBarLabel.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"

#include <string>

namespace appLabels {

inline bool isAppLabel(const QWidget& widget) {
    return dynamic_cast<const QueueWidgets::LineText*>(&widget) || dynamic_cast<const QueueWidgets::WrapText*>(&widget) ||
           dynamic_cast<const TavrinDesign::TavrinReading*>(&widget) || dynamic_cast<const ResourceBarLabel*>(&widget) ||
           dynamic_cast<const Tag*>(&widget) || dynamic_cast<const TavrinDesign::TavrinStatus*>(&widget) ||
           dynamic_cast<const TavrinDesign::TavrinFreshness*>(&widget) || dynamic_cast<const VolumeRow*>(&widget);
}

// Fails with every text of `view` that is cut, too short or overlapped.
inline void expectWhole(const QWidget& view, const std::string& what) { labelFit::expectWhole(view, what, isAppLabel); }

}  // namespace appLabels
