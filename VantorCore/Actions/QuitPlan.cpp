/*
 * Compares the bundle path with one fixed path, character for character.
 */
#include "VantorCore/Actions/QuitPlan.hpp"

#include "VantorCore/Config/Classifier.hpp"

QuitPlan QuitPlan::forBundle(const std::string& bundlePath) {
    return bundlePath == Classifier::simulatorApp ? shutDownSimulators : terminateApp;
}
