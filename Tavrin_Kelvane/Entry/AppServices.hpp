#pragma once
// The services both ways of running the application start the same way: the paired Macs
// with the surroundings they are found in, and the terminal entries the command palette
// offers.

#include "Platform/WorkQueue.hpp"
#include "Tavrin_Kelvane/Palette/VantorCommands.hpp"

class MyMacs;
class TerminalServices;

namespace AppServices {

// The paired Macs, owned by the application: found by Avahi on the system bus where it
// runs, else through the relay; their links work on `mainQueue`.
MyMacs& installMacs(WorkQueue mainQueue);

// "Новый терминал" and the terminal sessions no window shows, over `terminals`.
VantorCommands::TerminalEntries terminalEntries(TerminalServices& terminals, bool askHost);

}  // namespace AppServices
