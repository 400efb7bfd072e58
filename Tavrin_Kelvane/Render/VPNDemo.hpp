#pragma once
// The VPN section's demonstration state: one tunnel up for an hour and a half, and two of
// its earlier drops.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"

#include <vector>

namespace Render::VPNDemo {

std::vector<VPNController::Up> up(Date now);
std::vector<VPNDrop> drops(Date now);

}  // namespace Render::VPNDemo
