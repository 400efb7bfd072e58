#pragma once
// The views of the popover's pages that other parts of the application draw: the
// heaviest programs, the programs page and the system section. The page frame places
// what these make.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

class Monitor;
class QWidget;

namespace NeighbourViews {

// At most 3 user apps by impact without a choice of sort; none when there is none.
QWidget* heavyPrograms(Monitor& monitor, const VantorSnapshot& snapshot, QWidget* parent);
// The programs page under its header.
QWidget* appsPage(Monitor& monitor, const VantorSnapshot& snapshot, QWidget* parent);
// The system page's section: sensors, fans, zombies, untitled, not only fans.
QWidget* systemSection(Monitor& monitor, const VantorSnapshot& snapshot, QWidget* parent);

}  // namespace NeighbourViews
