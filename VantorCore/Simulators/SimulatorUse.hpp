#pragma once
// Whether a command will use simulators and which simulator devices it addresses, told
// from its text alone. Nothing is run and nothing is kept.
//
// A device is named by its udid (8-4-4-4-12 hexadecimal digits with hyphens), compared
// and returned in upper case; device names (such as "iPhone 15 Pro") come from the
// caller as a map from udid to name.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace SimulatorUse {

// The names of the simulator tools among a job's processes.
const std::set<std::string>& tools();

// True when the arguments, joined with single spaces, name simctl, a simulator
// platform or SDK, or an xcodebuild test run.
bool inCommand(const std::vector<std::string>& arguments);

// The devices that `simctl boot` commands in `command` address, in order, duplicates
// kept: the target without its quotes (double, single, or a bare word).
std::vector<std::string> bootTargets(std::string_view command);

// Every udid-shaped run in `text`, upper-cased, in order, duplicates kept.
std::vector<std::string> udids(std::string_view text);

// The names that belong to exactly one udid.
std::set<std::string> unique(const std::map<std::string, std::string>& names);

// The devices the arguments address, udid (upper case) to name: any udid in an argument
// (named by `names` when it knows it, else by itself), and a unique name given as
// "name=<name>" ending at the end, a comma, a quote or " -", or between double quotes.
std::map<std::string, std::string> devices(const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& names);

}  // namespace SimulatorUse
