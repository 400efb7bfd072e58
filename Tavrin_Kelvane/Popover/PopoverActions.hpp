#pragma once
// Where the popover's buttons lead: the main window at a section (and, for a volume
// row, at that volume), the settings window at a pane, quitting the application. Each
// closes the popover first. By default they open this build's windows; a test hands in
// its own to see what was asked.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"

#include <functional>
#include <optional>
#include <string>

class Monitor;

struct PopoverActions {
    std::function<void(std::optional<MainSection> section, std::optional<std::string> volume)> openMain;
    // The main window's overview with one module's card open.
    std::function<void(MonitorModule module)> openModule;
    // Absent pane: the pane the owner saw last.
    std::function<void(std::optional<std::string> pane)> openSettings;
    std::function<void()> quit;

    // The application's own: this build's main and settings windows (the main window
    // shows only its queue, so a volume asked for is not shown), and a quit request
    // whose will-terminate step hands everything back.
    static PopoverActions application(Monitor& monitor);
};
