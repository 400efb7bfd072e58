// The settings panes whose options are indented under their switch, mirrored whole in right
// to left: the indent is on the right there.

#include "VantorCore/Fans/FanController.hpp"
#include "Tavrin_Kelvane/MirroredLayout.hpp"
#include "Tavrin_Kelvane/Settings/ProtectionPane.hpp"

#include <gtest/gtest.h>

TEST(MirroredPanes, TheAIPaneWithItsIndentedGuardAndRunnerOptions) {
    FanController fans;
    expectMirrored(680, [&fans](QWidget& frame) { return new ProtectionPane(fans, &frame); });
}
