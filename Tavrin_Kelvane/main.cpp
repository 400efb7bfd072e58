// The menu-bar application: its flags are read before any window or menu-bar item exists.

#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const LaunchFlags::Flags flags = LaunchFlags::parse(arguments);
    if (std::optional<int> status = LaunchFlags::handleBeforeStart(flags, std::cout)) return *status;
    std::cerr << "tavrin-kelvane: the menu-bar application does not start in this build yet\n";
    return 1;
}
