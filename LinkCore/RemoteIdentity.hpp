#pragma once
// This machine as its paired devices know it: its name, and whether remote access is on.
// Remote access keeps its files in the "remote" folder of the application's data folder;
// it is on while the marker file "enabled" exists there.

#include <filesystem>
#include <string>

namespace RemoteIdentity {

// The name paired devices and notices call this machine by: PRETTY_HOSTNAME of
// `machineInfo` (systemd's machine-info file) when set and not empty, else the host name,
// else "Mac".
std::string deviceName(const std::filesystem::path& machineInfo = "/etc/machine-info");

// The remote-access folder: "remote" in $XDG_DATA_HOME/TavrinVantor.
std::filesystem::path folder();

// Remote access is switched on: `folder`/enabled exists. Read afresh at each call.
bool isEnabled(const std::filesystem::path& folder = RemoteIdentity::folder());

}  // namespace RemoteIdentity
