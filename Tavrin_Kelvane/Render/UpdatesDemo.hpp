#pragma once
// The demonstration data of the update and companion-module pictures: the update reports
// (kept as JSON text, as a check would have stored them), the companion modules' states
// of each modules picture, and the product's own release offered in the popover.

#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"
#include "VantorCore/Updates/UpdateRecords.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Render {

// A report as JSON text, its dates as seconds since 2001 (0: 1 January 2001); none when
// the text does not decode.
std::optional<AppUpdates::Report> decodeReport(std::string_view json);

// Two updates, 42 applications checked and 3 not, for a run without the network.
extern const std::string_view offlineReportJson;
// One TestFlight beta and its update.
extern const std::string_view testFlightReportJson;

// The companion modules of one picture: their states by module id and the notice.
struct ModulesScene {
    std::map<std::string, ModulesModel::State> states;
    bool notice = false;
};
// "modules.png": nothing known; "modules-connected.png": the menu-bar module running and
// connected with an update, the Dock module installed; "modules-error.png": one install
// being verified and one that found no network. `host` names the site in the error.
ModulesScene modulesScene(std::string_view file, const std::string& host);

// Version 1.20 of the product, as its feed would offer it.
SelfUpdate::Release demoRelease();

}  // namespace Render
