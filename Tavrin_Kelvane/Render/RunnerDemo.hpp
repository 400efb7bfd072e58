#pragma once
// The demonstration records of the runner pictures: four paired Macs, the offers three of
// them made, and what the runner list is shown with on each of its three pictures.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"

#include <vector>

namespace Render::RunnerDemo {

// "air", "studio", "pro" and "new", each with a key of its own.
std::vector<RunnersSettingsView::Paired> macs();
// Offers of "air" (free), "studio" (in use) and "pro" (off), last seen at `seen`.
std::vector<RunnerOffer> offers(Date seen);

// Sending off with one paired Mac; sending on to all four with their offers; sending on
// with no paired Mac at all.
RunnersSettingsView::Demo off();
RunnersSettingsView::Demo lending(Date seen);
RunnersSettingsView::Demo none();

}  // namespace Render::RunnerDemo
