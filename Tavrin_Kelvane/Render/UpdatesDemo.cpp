/*
 * Holds the reports as JSON literals and builds the module scenes and the release in code. A
 * report becomes usable only through decodeReport, so its keys and value types must stay ones the
 * decoder accepts. Module scenes are chosen by picture file name.
 */
#include "Tavrin_Kelvane/Render/UpdatesDemo.hpp"

#include "Platform/HttpRequest.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

namespace Render {

std::optional<AppUpdates::Report> decodeReport(std::string_view json) {
    return Json::fromJson<AppUpdates::Report>(json, Json::Form::reference);
}

// The header's extern declaration gives this const external linkage; without it the name would be
// local to this file. The view points at a literal, which lives as long as the program.
const std::string_view offlineReportJson = R"json({
  "date": 0, "checked": 42, "notChecked": 3, "failed": [], "tooNew": [], "testFlight": [],
  "updates": [
    {"name": "Xcode", "path": "/Applications/Xcode.app", "installed": "27.0", "available": "27.1",
     "source": "appStore", "link": "macappstore://showUpdatesPage"},
    {"name": "Visual Studio Code", "path": "/Applications/Visual Studio Code.app", "installed": "1.104.2",
     "available": "1.105.0", "source": "sparkle", "link": "https://code.visualstudio.com/"}
  ]
})json";

// The two lists name different applications: the entry under "testFlight" has none under
// "updates", and the update there goes from 1.1 (64) to 1.1 (65), so only the bracketed number
// differs.
const std::string_view testFlightReportJson = R"json({
  "date": 0, "checked": 30, "notChecked": 35, "failed": [], "tooNew": [], "testFlight": ["Some Beta"],
  "updates": [
    {"name": "Quorvin", "path": "/Applications/Quorvin.app", "installed": "1.1 (64)", "available": "1.1 (65)",
     "source": "testFlight", "link": "itms-beta://beta.itunes.apple.com/v1/app/1234567890"}
  ]
})json";

ModulesScene modulesScene(std::string_view file, const std::string& host) {
    using State = ModulesModel::State;
    // A file name that matches neither branch, such as "modules.png", returns this as it is: no
    // states and no notice.
    ModulesScene scene;
    if (file == "modules-connected.png") {
        State bar;
        bar.installed = "1.0";
        bar.running = true;
        bar.connected = true;
        // Newer than the installed 1.0, which is what gives this module an update; "dock" gets a
        // version and no release.
        bar.available = SelfUpdate::Release{"1.1", "2", "", "", std::nullopt};
        State dock;
        dock.installed = "1.0";
        scene.states = {{"bar", bar}, {"dock", dock}};
        scene.notice = true;
    } else if (file == "modules-error.png") {
        State bar;
        bar.step = SelfUpdate::Step::verifying;
        State dock;
        // What an install reports on a machine that does not reach the site.
        const HttpRequest::HttpError offline("Could not connect to server", 7);
        // The text comes from the model's own error wording, so the picture follows any change to
        // it; only the first part of the result is kept.
        dock.error = ModulesModel::errorText(offline, true, host).first;
        scene.states = {{"bar", bar}, {"dock", dock}};
    }
    return scene;
}

SelfUpdate::Release demoRelease() {
    return SelfUpdate::Release{"1.20", "120", "https://plorva.com/downloads/Tavrin-Kelvane-1.20.tar.gz",
                               std::string(64, '0'), std::nullopt};
}

}  // namespace Render
